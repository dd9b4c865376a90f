/*
 * Draws a narrow fixed-width column with a sparkle glyph on top and one badge button per home tab
 * in a vertical scroll list. A click only reports the tab index through the onSelect callback. The
 * highlighted tab changes when setCurrentIndex is called, which swaps each badge between its
 * selected and regular icon. Theme changes recolour the sparkle and repaint the rail.
 */
#include "home/compactnavrail.h"

#include "home/tabmeta.h"
#include "shared/assetpath.h"
#include "shared/tallowickiconbadge.h"
#include "theme/tallowickcolors.h"
#include "theme/tallowicktheme.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tallowick {

namespace {

constexpr char16_t kSparkle = 0xE65F;

// A bare button around a badge: the badge draws everything.
class BadgeButton : public QAbstractButton
{
public:
    using QAbstractButton::QAbstractButton;

protected:
    // Draws only a dotted focus ring inset by 4 pixels; the badge child paints the button's face.
    void paintEvent(QPaintEvent *) override
    {
        if (!hasFocus())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(TallowickColors::withOpacity(TallowickColors::violet(), 0.8), 1.0, Qt::DotLine));
        p.drawRoundedRect(QRectF(rect()).adjusted(4, 4, -4, -4), 12, 12);
    }
};

} // namespace

CompactNavRail::CompactNavRail(std::function<void(int)> onSelect, QWidget *parent)
    : QWidget(parent)
    , m_onSelect(std::move(onSelect))
{
    setObjectName(QStringLiteral("compactNavRail"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 16, 0, 8);
    col->setSpacing(8);
    m_sparkle = new QLabel(QString(QChar(kSparkle)), this);
    m_sparkle->setFont(TallowickTheme::iconFont(22));
    m_sparkle->setAlignment(Qt::AlignCenter);
    col->addWidget(m_sparkle);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("compactNavList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *inner = new QWidget;
    auto *list = new QVBoxLayout(inner);
    list->setContentsMargins(0, 4, 0, 4);
    list->setSpacing(2);
    const auto &tabs = homeTabs();
    for (int i = 0; i < kTabCount; ++i) {
        const TabMeta &meta = tabs[std::size_t(i)];
        // Each button is 12 pixels narrower than the rail and 2 pixels taller than its badge, with
        // the badge centred across it and 1 pixel from the top.
        auto *button = new BadgeButton(inner);
        button->setObjectName(QStringLiteral("compactTab_") + meta.id);
        button->setToolTip(meta.label);
        button->setCursor(Qt::PointingHandCursor);
        auto *badge = new TallowickIconBadge(meta.icon,
                                             meta.pixelIcon.isEmpty() ? QString() : assetPath(meta.pixelIcon),
                                             TallowickColors::violet(), 10, false, button);
        button->setFixedSize(kWidth - 12, badge->height() + 2);
        badge->move((button->width() - badge->width()) / 2, 1);
        // The index is captured per button; the click does not change the selection itself.
        connect(button, &QAbstractButton::clicked, this, [this, i] { m_onSelect(i); });
        list->addWidget(button, 0, Qt::AlignHCenter);
        m_buttons.push_back(button);
        m_badges.push_back(badge);
    }
    list->addStretch(1);
    scroll->setWidget(inner);
    col->addWidget(scroll, 1);
    setFixedWidth(kWidth);
    // A synthetic theme-changed event runs the same recolouring path as a real change, so the
    // sparkle has its colour before the first paint.
    QEvent e(TallowickTheme::changedEventType());
    event(&e);
    setCurrentIndex(0);
}

QWidget *CompactNavRail::tabButton(int index) const
{
    // Out-of-range indexes, such as -1 or kTabCount, return null instead of reading past the
    // vector.
    return (index >= 0 && index < int(m_buttons.size())) ? m_buttons[std::size_t(index)] : nullptr;
}

void CompactNavRail::setCurrentIndex(int index)
{
    // Setting the current index again does nothing; an index outside the tabs, such as -1, leaves
    // every badge unselected with its regular icon.
    if (index == m_current)
        return;
    m_current = index;
    const auto &tabs = homeTabs();
    for (int i = 0; i < int(m_badges.size()); ++i) {
        m_badges[std::size_t(i)]->setSelected(i == index);
        m_badges[std::size_t(i)]->setIcon(i == index ? tabs[std::size_t(i)].selectedIcon
                                                     : tabs[std::size_t(i)].icon);
    }
}

bool CompactNavRail::event(QEvent *event)
{
    if (event->type() == TallowickTheme::changedEventType()) {
        QPalette pal = m_sparkle->palette();
        // The sparkle uses the theme's gold in the dark look and a fixed colour in the light one.
        pal.setColor(QPalette::WindowText,
                     TallowickTheme::current().isDark() ? TallowickColors::gold() : QColor(0xA8, 0x86, 0x44));
        m_sparkle->setPalette(pal);
        update();
    }
    return QWidget::event(event);
}

void CompactNavRail::paintEvent(QPaintEvent *)
{
    const TallowickTheme &theme = TallowickTheme::current();
    QPainter p(this);
    p.fillRect(rect(), theme.isDark() ? theme.navigationBar : TallowickColors::withOpacity(Qt::white, 0.85));
    // A one-pixel translucent violet line runs down the right edge.
    p.fillRect(QRectF(width() - 1, 0, 1, height()),
               TallowickColors::withOpacity(TallowickColors::violet(), 0.22));
}

} // namespace tallowick
