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

    m_list = new QScrollArea(this);
    m_list->setObjectName(QStringLiteral("railList"));
    m_list->setWidgetResizable(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *rows = new QWidget;
    auto *rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(10, 0, 12, 0);
    rowsLayout->setSpacing(2);
    const auto &tabs = homeTabs();
    for (int i = 0; i < kTabCount; ++i) {
        auto *row = new RailRow(tabs[std::size_t(i)], rows);
        connect(row, &QAbstractButton::clicked, this, [this, i] { m_onSelect(i); });
        rowsLayout->addWidget(row);
        m_rows.push_back(row);
    }
    rowsLayout->addStretch(1);
    m_list->setWidget(rows);
    col->addWidget(m_list, 1);
    m_card = new ExplanationCard(this);
    col->addWidget(m_card);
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
    if (index >= 0 && index < int(m_rows.size()))
        m_list->ensureWidgetVisible(m_rows[std::size_t(index)], 0, 8);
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
