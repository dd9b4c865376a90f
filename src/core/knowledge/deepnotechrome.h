#pragma once

namespace tallowick {

// Which pane the node page's dock shows, in menu order.
enum class DeepNoteChromeTab { None, Fields, Links, Meta };

// The share of the window height the node page gives its dock.
inline constexpr double kDeepNoteDockFraction = 0.28;
inline constexpr double kDeepNoteDockMinHeight = 120.0;
inline constexpr double kDeepNoteDockMaxHeight = 320.0;

// The most height the dock may take, in logical pixels: nothing when no
// pane is shown, otherwise windowHeight × fraction held to 120…320 so the
// pane stays usable in small windows and never swamps large ones.
double deepNoteDockHeight(DeepNoteChromeTab tab, double windowHeight,
                          double fraction = kDeepNoteDockFraction);

} // namespace tallowick
