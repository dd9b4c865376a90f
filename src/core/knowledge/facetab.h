#pragma once

namespace tallowick {

// The home tab a face is shown in. Only the knowledge views resolve faces.
enum class FaceTab { Knowledge };

} // namespace tallowick
