#pragma once

namespace tallowick {

// Where a face is shown: the wide knowledge layout (tree beside workspace),
// the narrow one (workspace alone), or a desktop sticky window.
enum class FaceSurface { DesktopSplit, PhoneStack, StickyWindow };

} // namespace tallowick
