/*
 * Keeps the shown tab in step with a shared IntState and arranges the two rails, the compact
 * strip, the clear centre zone and a ContentPanel by width and tab. Both state changes and resizes
 * go through rebuild(). Once the shell has been shown, rebuild() picks a PanelKey from the width
 * and tab and replaces the panel only when that key changes. It then pushes the index to the
 * panel, both rails and the strip, and calls layoutChildren() for the geometry. Rail clicks go to
 * select(), which only writes the state; the views follow when its changed signal brings control
 * back to rebuild().
 */
#include "home/homeshell.h"

#include "home/compactexplanation.h"
#include "home/compactnavrail.h"
#include "home/intstate.h"
#include "home/leftrail.h"
#include "shared/flowemptystate.h"

#include <QResizeEvent>

namespace tallowick {

HomeShell::HomeShell(IntState &tabIndex, ScreenFactory factory, QWidget *parent)
    : QWidget(parent)
    , m_tabIndex(tabIndex)
    , m_factory(factory ? std::move(factory) : ScreenFactory(&HomeShell::placeholderScreen))
{
    setObjectName(QStringLiteral("homeShell"));
    // Transparent: the application backdrop shows around and behind the panes.
    setAttribute(Qt::WA_NoSystemBackground);
    // Both rails share this callback, so clicks reach the views only through the shared state.
    auto onSelect = [this](int index) { select(index); };
    m_leftRail = new LeftRail(onSelect, this);
    m_compactRail = new CompactNavRail(onSelect, this);
    m_compactExplanation = new CompactExplanation(this);
    m_centreZone = new QWidget(this);
    m_centreZone->setObjectName(QStringLiteral("centreZone"));
    // Shows nothing; pointer events fall through to the backdrop.
    m_centreZone->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&m_tabIndex, &IntState::changed, this, &HomeShell::rebuild);
    // No panel exists yet, so this only decides which rails are visible.
    layoutChildren();
}

QWidget *HomeShell::placeholderScreen(int index, QWidget *parent)
{
    const TabMeta &meta = tabMetaForIndex(index);
    auto *screen = new FlowEmptyState(meta.label, meta.blurb, meta.loop, QString(), {}, false, parent);
    screen->setKicker(meta.kicker);
    screen->setObjectName(QStringLiteral("tabScreen_") + meta.id);
    return screen;
}

int HomeShell::currentIndex() const
{
    return m_tabIndex.value();
}

int HomeShell::shownIndex() const
{
    const int index = m_tabIndex.value();
    // Example: a registry value of 12 or -1 shows tab 0, while currentIndex() still reports 12 or
    // -1.
    return (index >= 0 && index < kTabCount) ? index : 0;
}

const TabMeta &HomeShell::meta() const
{
    return tabMetaForIndex(shownIndex());
}

void HomeShell::select(int index)
{
    if (index < 0 || index >= kTabCount)
        return;
    m_tabIndex.setValue(index);
}

bool HomeShell::isTriPane() const
{
    return width() >= kTriPaneMinWidth;
}

bool HomeShell::isFullWidthTab(int index)
{
    // In tri-pane, tabs 1 and 2 get the full-bleed panel and every other tab gets the card.
    return index == 1 || index == 2;
}

QWidget *HomeShell::screen(int index) const
{
    return m_panel ? m_panel->screen(index) : nullptr;
}

QWidget *HomeShell::centreZone() const
{
    return m_centreZone->isHidden() ? nullptr : m_centreZone;
}

HomeShell::PanelKey HomeShell::keyFor(int width, int index) const
{
    // Example: at width 959 every tab gives Compact; at 960, tab 2 gives TriPaneFull and tab 5
    // gives TriPaneCard.
    if (width < kTriPaneMinWidth)
        return PanelKey::Compact;
    return isFullWidthTab(index) ? PanelKey::TriPaneFull : PanelKey::TriPaneCard;
}

void HomeShell::rebuild()
{
    // The panel waits for the first show, when the real width is known: a
    // panel made at a provisional size would run every screen's start-up work
    // only to be replaced at once.
    if (!m_shown) {
        layoutChildren();
        return;
    }
    const int index = shownIndex();
    const PanelKey key = keyFor(width(), index);
    // A null m_panel also forces a build; QPointer becomes null if the panel is deleted elsewhere.
    if (key != m_key || !m_panel) {
        // Removed later rather than now: the change may come from a click
        // inside one of the old screens.
        if (m_panel) {
            m_panel->hide();
            m_panel->deleteLater();
        }
        const auto form =
            key == PanelKey::TriPaneCard ? ContentPanel::Form::Card : ContentPanel::Form::FullBleed;
        m_panel = new ContentPanel(form, m_factory, this);
        m_key = key;
        // Counts each new panel, so generation 1 is the panel made at the first show.
        ++m_generation;
    }
    // These calls run on every rebuild, including resizes that keep the key; LeftRail returns
    // early when the index is unchanged.
    m_panel->setCurrentIndex(index);
    m_leftRail->setCurrentIndex(index);
    m_compactRail->setCurrentIndex(index);
    m_compactExplanation->setTab(meta());
    layoutChildren();
    // A child created after its parent is visible starts hidden, so the new panel is shown
    // explicitly.
    m_panel->show();
}

void HomeShell::layoutChildren()
{
    const int w = width();
    const int h = height();
    // Before any panel exists the width decides the layout; afterwards the key does, so visibility
    // matches the panel that is actually there.
    const bool triPane = m_key == PanelKey::None ? width() >= kTriPaneMinWidth : m_key != PanelKey::Compact;
    m_leftRail->setVisible(triPane);
    m_compactRail->setVisible(!triPane);
    m_compactExplanation->setVisible(!triPane);
    // The centre zone shows only beside the card, so centreZone() returns null in the other
    // layouts.
    m_centreZone->setVisible(m_key == PanelKey::TriPaneCard);
    if (!m_panel)
        return;
    if (!triPane) {
        m_compactRail->setGeometry(0, 0, CompactNavRail::kWidth, h);
        const int stripHeight = m_compactExplanation->sizeHint().height();
        // The strip takes its preferred height, and the panel fills the space below it, to the
        // right of the rail.
        m_compactExplanation->setGeometry(CompactNavRail::kWidth, 0, w - CompactNavRail::kWidth, stripHeight);
        m_panel->setGeometry(CompactNavRail::kWidth, stripHeight, w - CompactNavRail::kWidth,
                             h - stripHeight);
        return;
    }
    m_leftRail->setGeometry(0, 0, LeftRail::kWidth, h);
    if (m_key == PanelKey::TriPaneFull) {
        m_panel->setGeometry(LeftRail::kWidth, 0, w - LeftRail::kWidth, h);
        return;
    }
    // The card keeps 12 of margin on top, right and bottom; its left gutter
    // only holds its shadow and overlaps the clear zone.
    const int panelWidth = kCardWidth + ContentPanel::kCardMargin + ContentPanel::kCardShadowGutter;
    // Example: the panel is 420 + 12 + 16 = 448 wide, so in a 1200-wide shell it starts at 752,
    // and the centre zone runs from 268 to 768, across the gutter.
    const int panelLeft = w - panelWidth;
    m_panel->setGeometry(panelLeft, 0, panelWidth, h);
    m_centreZone->setGeometry(LeftRail::kWidth, 0,
                              panelLeft + ContentPanel::kCardShadowGutter - LeftRail::kWidth, h);
}

void HomeShell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A resize can flip between compact and tri-pane, so it goes through rebuild() rather than
    // layout alone.
    rebuild();
}

void HomeShell::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show builds the panel; later shows keep the existing one.
    if (!m_shown) {
        m_shown = true;
        rebuild();
    }
}

} // namespace tallowick
