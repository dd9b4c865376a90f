/*
 * Places one transient label at the bottom centre of a host widget. showSnackBar builds and styles
 * the label, reposition sizes it to the host, an event filter on the host reruns reposition on
 * each resize, and a single-shot timer removes the label. The label is held through a guarded
 * pointer, so a bar deleted elsewhere reads as none. A new message replaces the old bar and
 * restarts the timer.
 */
#include "app/snackbarhost.h"

#include "theme/tallowickcolors.h"
#include "theme/tallowicktheme.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace tallowick {

namespace {
constexpr int kMaxWidth = 560;
constexpr int kBottomGap = 24;
} // namespace

SnackBarHost::SnackBarHost(QWidget *window)
    : QObject(window)
    , m_window(window)
    , m_timer(new QTimer(this))
{
    // Filtering the host's events is how a resize reaches reposition; without it the bar would
    // stay where it was first placed.
    window->installEventFilter(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (m_bar)
            m_bar->deleteLater();
        m_bar.clear();
    });
}

void SnackBarHost::showSnackBar(const QString &message, int milliseconds)
{
    // The old bar is only scheduled for deletion, and m_bar is overwritten below, so a later
    // timeout acts on the new bar alone.
    if (m_bar)
        m_bar->deleteLater();
    const TallowickTheme &theme = TallowickTheme::current();
    auto *bar = new QLabel(message, m_window);
    bar->setObjectName(QStringLiteral("snackBar"));
    bar->setWordWrap(true);
    bar->setTextFormat(Qt::PlainText);
    bar->setFont(tallowickFont(QStringLiteral("Inter"), 14, 500));
    const QColor fill = theme.isDark() ? QColor(0x22, 0x1F, 0x2E) : QColor(0x2A, 0x2D, 0x4E);
    bar->setStyleSheet(
        QStringLiteral("QLabel#snackBar { background: %1; color: %2; border: 1px solid %3;"
                       " border-radius: 12px; padding: 12px 18px; }")
            .arg(fill.name(), TallowickColors::cream().name(),
                 TallowickColors::withOpacity(TallowickColors::violet(), 0.35).name(QColor::HexArgb)));
    auto *shadow = new QGraphicsDropShadowEffect(bar);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 6);
    shadow->setColor(TallowickColors::withOpacity(Qt::black, 0.45));
    bar->setGraphicsEffect(shadow);
    m_bar = bar;
    reposition();
    bar->show();
    bar->raise();
    // Starting a running timer restarts it, so each new message gets its full time.
    m_timer->start(milliseconds);
}

QString SnackBarHost::currentMessage() const
{
    return m_bar ? m_bar->text() : QString();
}

bool SnackBarHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize)
        reposition();
    return QObject::eventFilter(watched, event);
}

void SnackBarHost::reposition()
{
    if (!m_bar)
        return;
    // On narrow hosts this leaves 16 px on each side: for example, a 400 px host gives a 368 px
    // bar at x = (400 - 368) / 2 = 16.
    const int width = qMin(kMaxWidth, m_window->width() - 32);
    // The height follows word wrapping at that width, so a long message grows upward from the
    // bottom gap.
    const int height = m_bar->heightForWidth(width);
    m_bar->setGeometry((m_window->width() - width) / 2, m_window->height() - kBottomGap - height, width,
                       height);
    m_bar->raise();
}

} // namespace tallowick
