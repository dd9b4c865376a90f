#include "home/leftrail.h"

#include "home/explanationcard.h"
#include "home/railrow.h"
#include "home/tabmeta.h"
#include "theme/tallowickcolors.h"
#include "theme/tallowicktheme.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tallowick {

namespace {
void setColour(QLabel *label, const QColor &colour)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
}
} // namespace

LeftRail::LeftRail(std::function<void(int)> onSelect, QWidget *parent)
    : QWidget(parent)
    , m_onSelect(std::move(onSelect))
{
    setObjectName(QStringLiteral("leftRail"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(4, 22, 4, 4);
    col->setSpacing(0);

    m_wordmark = new QLabel(QStringLiteral("Tallowick"), this);
    m_wordmark->setObjectName(QStringLiteral("railWordmark"));
    auto *glow = new QGraphicsDropShadowEffect(m_wordmark);
    glow->setOffset(0, 0);
    glow->setBlurRadius(TallowickTheme::wordmarkGlowBlur);
    m_wordmark->setGraphicsEffect(glow);
    m_wordmark->setContentsMargins(18, 0, 0, 0);
    col->addWidget(m_wordmark);
    col->addSpacing(2);
    m_subtitle = new QLabel(QStringLiteral("Local-first notes · focus · presence"), this);
    m_subtitle->setObjectName(QStringLiteral("railSubtitle"));
    m_subtitle->setContentsMargins(19, 0, 0, 0);
    col->addWidget(m_subtitle);
    col->addSpacing(16);

    auto *divider = new QFrame(this);
    divider->setObjectName(QStringLiteral("railDivider"));
    divider->setFrameShape(QFrame::NoFrame);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(false);
    col->addWidget(divider);
    col->addSpacing(10);

    // The rows and the explanation card share one scrolling column: where the
    // window is tall enough the card rests at the bottom, and where it is not
    // the column scrolls, so the card never lies over a row.
    m_list = new QScrollArea(this);
    m_list->setObjectName(QStringLiteral("railList"));
    // Sized by fitColumn(): as tall as the viewport, or as rows and card
    // need at the viewport's width when that is more.
    m_list->setWidgetResizable(false);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("railColumn"));
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setContentsMargins(kRowsLeft, 0, kRowsRight, 0);
    m_rowsLayout->setSpacing(2);
    const auto &tabs = homeTabs();
    for (int i = 0; i < kTabCount; ++i) {
        auto *row = new RailRow(tabs[std::size_t(i)], column);
        connect(row, &QAbstractButton::clicked, this, [this, i] { m_onSelect(i); });
        m_rowsLayout->addWidget(row);
        m_rows.push_back(row);
    }
    columnLayout->addLayout(m_rowsLayout);
    columnLayout->addStretch(1);
    // The card's own frame has room for its shadow, so it spans the column.
    m_card = new ExplanationCard(column);
    columnLayout->addWidget(m_card);
    m_list->setWidget(column);
    m_list->verticalScrollBar()->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);
    col->addWidget(m_list, 1);
    restyle();
    setCurrentIndex(0);
}

void LeftRail::setCurrentIndex(int index)
{
    if (index == m_current)
        return;
    m_current = index;
    for (int i = 0; i < int(m_rows.size()); ++i)
        m_rows[std::size_t(i)]->setSelected(i == index);
    m_card->setTab(tabMetaForIndex(index));
    fitColumn();
    keepCurrentVisible();
}

void LeftRail::fitColumn()
{
    QWidget *column = m_list->widget();
    const int width = m_list->viewport()->width();
    if (!column || width <= 0)
        return;
    const int card =
        m_card->hasHeightForWidth() ? m_card->heightForWidth(width) : m_card->sizeHint().height();
    const int need = m_rowsLayout->sizeHint().height() + card;
    column->resize(width, qMax(need, m_list->viewport()->height()));
}

void LeftRail::keepCurrentVisible()
{
    if (m_current >= 0 && m_current < int(m_rows.size()))
        m_list->ensureWidgetVisible(m_rows[std::size_t(m_current)], 0, 8);
}

RailRow *LeftRail::row(int index) const
{
    return index >= 0 && index < int(m_rows.size()) ? m_rows[std::size_t(index)] : nullptr;
}

QWidget *LeftRail::listViewport() const
{
    return m_list->viewport();
}

bool LeftRail::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list->viewport() && event->type() == QEvent::Resize) {
        fitColumn();
        QMetaObject::invokeMethod(this, &LeftRail::keepCurrentVisible, Qt::QueuedConnection);
    }
    if (watched == m_list->verticalScrollBar() &&
        (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        // The bar takes its width from the viewport; giving it back from the
        // rows' right margin keeps every row, and the selected pill, as wide
        // with the bar as without it.
        const int bar = event->type() == QEvent::Show ? m_list->verticalScrollBar()->sizeHint().width() : 0;
        m_rowsLayout->setContentsMargins(kRowsLeft, 0, qMax(0, kRowsRight - bar), 0);
    }
    return QWidget::eventFilter(watched, event);
}

void LeftRail::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // After the layout has placed the rows at the new size.
    QMetaObject::invokeMethod(this, &LeftRail::keepCurrentVisible, Qt::QueuedConnection);
}

void LeftRail::restyle()
{
    const TallowickTheme &theme = TallowickTheme::current();
    m_wordmark->setFont(TallowickTheme::wordmark());
    setColour(m_wordmark, theme.isDark() ? TallowickTheme::wordmarkColor() : QColor(0x8A, 0x6A, 0x2E));
    if (auto *glow = qobject_cast<QGraphicsDropShadowEffect *>(m_wordmark->graphicsEffect()))
        glow->setColor(TallowickColors::withOpacity(TallowickColors::gold(), theme.isDark() ? 0.55 : 0.35));
    m_subtitle->setFont(tallowickFont(QStringLiteral("Inter"), 12, 400, 0.2));
    setColour(m_subtitle, theme.mutedText);
    update();
}

bool LeftRail::event(QEvent *event)
{
    // The style sheet style polishes a subtree when it is first shown and can
    // drop fonts given before; restyling on show keeps the theme's choices.
    if (event->type() == TallowickTheme::changedEventType() ||
        (event->type() == QEvent::Show && !property("tallowickStyled").toBool())) {
        setProperty("tallowickStyled", true);
        restyle();
    }
    return QWidget::event(event);
}

void LeftRail::paintEvent(QPaintEvent *)
{
    const TallowickTheme &theme = TallowickTheme::current();
    QPainter p(this);
    // A translucent column so the backdrop reads through, darker at the top
    // where the wordmark sits.
    QLinearGradient fill(0, 0, 0, height());
    if (theme.isDark()) {
        fill.setColorAt(0.0, TallowickColors::withOpacity(QColor(0x0A, 0x04, 0x14), 0.82));
        fill.setColorAt(1.0, TallowickColors::withOpacity(QColor(0x0A, 0x04, 0x14), 0.66));
    } else {
        fill.setColorAt(0.0, TallowickColors::withOpacity(Qt::white, 0.80));
        fill.setColorAt(1.0, TallowickColors::withOpacity(Qt::white, 0.62));
    }
    p.fillRect(rect(), fill);
    p.fillRect(QRectF(width() - 1, 0, 1, height()),
               TallowickColors::withOpacity(TallowickColors::violet(), 0.22));
    // The divider under the subtitle.
    if (auto *divider = findChild<QFrame *>(QStringLiteral("railDivider")))
        p.fillRect(QRectF(divider->geometry()).adjusted(18, 0, -18, 0), theme.divider);
}

} // namespace tallowick
