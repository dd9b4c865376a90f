#pragma once

#include "home/contentpanel.h"
#include "home/tabmeta.h"

#include <QPointer>
#include <QWidget>

namespace tallowick {

class CompactExplanation;
class CompactNavRail;
class IntState;
class LeftRail;

// The main window's only top-level view: nine tabs with a rail and an
// explanation of the current one, in a tri-pane layout from 960 logical
// pixels wide and a compact one below. The shown tab is the registry's tab
// index, which the programmer API may also change.
//
// All nine screens live in the content panel from the start and keep their
// state while hidden. The panel, and every screen with it, is created anew
// only when the layout flips between compact and tri-pane, or, in tri-pane,
// when the shown tab moves between the full-width tabs (Knowledge, Moving)
// and the others.
class HomeShell : public QWidget
{
    Q_OBJECT

public:
    using ScreenFactory = ContentPanel::ScreenFactory;

    // `factory` makes the screen of a tab index; without one every tab shows
    // its explanation as an empty state.
    explicit HomeShell(IntState &tabIndex, ScreenFactory factory = {}, QWidget *parent = nullptr);

    static constexpr int kTriPaneMinWidth = 960;
    static constexpr int kCardWidth = 420;

    // The registry value as it is (it may be out of range).
    int currentIndex() const;
    // The tab shown: the registry value, or 0 when it is outside 0 … 8.
    int shownIndex() const;
    const TabMeta &meta() const;
    // Sets the registry value when 0 ≤ index < 9; otherwise does nothing.
    void select(int index);

    bool isTriPane() const;
    static bool isFullWidthTab(int index);
    // Null until the shell has been shown once.
    ContentPanel *contentPanel() const { return m_panel; }
    QWidget *screen(int index) const;
    // The clear zone between rail and card (tri-pane, card tabs only).
    QWidget *centreZone() const;
    LeftRail *leftRail() const { return m_leftRail; }
    CompactNavRail *compactRail() const { return m_compactRail; }
    CompactExplanation *compactExplanation() const { return m_compactExplanation; }
    // How many content panels this shell has made so far. The first is made
    // when the shell is first shown.
    int panelGeneration() const { return m_generation; }

    static QWidget *placeholderScreen(int index, QWidget *parent);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    enum class PanelKey { None, Compact, TriPaneCard, TriPaneFull };

    PanelKey keyFor(int width, int index) const;
    void rebuild();
    void layoutChildren();

    IntState &m_tabIndex;
    ScreenFactory m_factory;
    LeftRail *m_leftRail;
    CompactNavRail *m_compactRail;
    CompactExplanation *m_compactExplanation;
    QWidget *m_centreZone;
    QPointer<ContentPanel> m_panel;
    PanelKey m_key = PanelKey::None;
    int m_generation = 0;
    bool m_shown = false;
};

} // namespace tallowick
