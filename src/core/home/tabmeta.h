#pragma once

#include <QString>

#include <array>
#include <optional>

namespace tallowick {

// The fixed description of one home tab. Glyphs are Material Icons code
// points; the shell draws them with that font.
struct TabMeta
{
    QString id;
    QString label;
    char16_t icon;
    char16_t selectedIcon;
    // Application asset path (relative to the asset root) of the 64-pixel
    // image drawn in the icon badge; empty when the tab has none.
    QString pixelIcon;
    QString kicker;
    QString blurb;
    QString loop;
};

inline constexpr int kTabCount = 9;

// The nine tabs in tab-index order. The index is what the shell's registry
// state holds, so the order must never change.
const std::array<TabMeta, kTabCount> &homeTabs();

// The tab of an index; an index outside 0 … 8 gives tab 0.
const TabMeta &tabMetaForIndex(int index);

// Trimmed, lower-cased id or alias → tab index. Used by the programmer API's
// tab command, so it must stay GUI-free.
std::optional<int> shellTabIndexForId(const QString &text);

} // namespace tallowick
