/*
 * Draws a fixed-height top bar holding an optional logo, a one-line title and caller-supplied
 * action widgets, and paints its own background and hairline from the current theme. The title's
 * font and colour are reapplied on every theme-change event and once on first show. Logo
 * visibility is recomputed at construction and on every show, because it depends on where the bar
 * sits in a page stack marked with the stack property.
 */
#include "shared/tallowickappbar.h"

#include "shared/tallowicklogo.h"
#include "theme/tallowickcolors.h"
#include "theme/tallowicktheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>

namespace tallowick {

TallowickAppBar::TallowickAppBar(const QString &title, const QList<QWidget *> &actions, bool showLogo,
                                 QWidget *parent)
    : QWidget(parent)
    , m_showLogo(showLogo)
{
    setObjectName(QStringLiteral("tallowickAppBar"));
    setFixedHeight(kPreferredHeight);
    m_row = new QHBoxLayout(this);
    // The bottom margin of 1 keeps the row off the half-pixel hairline painted along the bottom
    // edge.
    m_row->setContentsMargins(showLogo ? 8 : 16, 0, 8, 1);
    m_row->setSpacing(8);
    m_logo = new TallowickLogo(26, true, this);
    m_logo->setObjectName(QStringLiteral("appBarLogo"));
    m_logo->setVisible(false);
    m_row->addWidget(m_logo, 0, Qt::AlignVCenter);
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("appBarTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(false);
    // An ignored width lets a long title be clipped instead of widening the bar.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_row->addWidget(m_title, 1, Qt::AlignVCenter);
    for (QWidget *action : actions) {
        action->setParent(this);
        m_row->addWidget(action, 0, Qt::AlignVCenter);
    }
    restyle();
    refreshLogo();
}

bool TallowickAppBar::isLogoShown() const
{
    // isHidden reads the explicit setting, so the answer holds even before the bar itself has been
    // shown.
    return !m_logo->isHidden();
}

QString TallowickAppBar::title() const
{
    return m_title->text();
}

void TallowickAppBar::setTitle(const QString &title)
{
    m_title->setText(title);
}

QSize TallowickAppBar::sizeHint() const
{
    return QSize(QWidget::sizeHint().width(), kPreferredHeight);
}

bool TallowickAppBar::hasPageBelow() const
{
    // Walk up to the nearest page stack; the page is whichever of its pages
    // contains this bar.
    const QWidget *child = this;
    // child is always the direct child of w, so indexOf finds the page: a page at index 1 returns
    // true, a page at index 0 returns false, and no marked stack above gives false.
    for (QWidget *w = parentWidget(); w; child = w, w = w->parentWidget()) {
        auto *stack = qobject_cast<QStackedWidget *>(w);
        if (stack && stack->property(kPageStackProperty).toBool())
            return stack->indexOf(const_cast<QWidget *>(child)) > 0;
    }
    return false;
}

void TallowickAppBar::refreshLogo()
{
    m_logo->setVisible(m_showLogo && !hasPageBelow());
}

void TallowickAppBar::showEvent(QShowEvent *event)
{
    // Repeated on show because the page may be added to a stack after the bar is built.
    refreshLogo();
    QWidget::showEvent(event);
}

void TallowickAppBar::restyle()
{
    const TallowickTheme &theme = TallowickTheme::current();
    QFont f = theme.font(TallowickTheme::TextStyle::AppBarTitle);
    f.setWeight(theme.isDark() ? QFont::DemiBold : QFont::Bold);
    m_title->setFont(f);
    m_title->setStyleSheet(
        TallowickTheme::textColorRule(theme.isDark() ? TallowickColors::gold() : TallowickColors::ink()));
    update();
}

bool TallowickAppBar::event(QEvent *event)
{
    // The style sheet style polishes a subtree when it is first shown and can
    // drop fonts given before; restyling on show keeps the theme's choices.
    if (event->type() == TallowickTheme::changedEventType() ||
        (event->type() == QEvent::Show && !property("tallowickStyled").toBool())) {
        // The flag limits the show-triggered restyle to the first show; theme-change events
        // restyle every time.
        setProperty("tallowickStyled", true);
        restyle();
    }
    return QWidget::event(event);
}

void TallowickAppBar::paintEvent(QPaintEvent *)
{
    const TallowickTheme &theme = TallowickTheme::current();
    QPainter p(this);
    p.fillRect(rect(), theme.appBar);
    p.fillRect(QRectF(0, height() - 0.5, width(), 0.5),
               theme.isDark() ? TallowickColors::withOpacity(TallowickColors::violet(), 0.20)
                              : TallowickColors::withOpacity(TallowickColors::ink(), 0.10));
}

} // namespace tallowick
