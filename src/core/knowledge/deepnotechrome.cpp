/*
 * Sizes the node page's dock: zero with no pane, otherwise the window share clamped, e.g. 300 ×
 * 0.28 = 84 rises to 120.
 */
#include "deepnotechrome.h"

#include <algorithm>

namespace tallowick {

double deepNoteDockHeight(DeepNoteChromeTab tab, double windowHeight, double fraction)
{
    if (tab == DeepNoteChromeTab::None)
        return 0.0;
    return std::clamp(windowHeight * fraction, kDeepNoteDockMinHeight, kDeepNoteDockMaxHeight);
}

} // namespace tallowick
