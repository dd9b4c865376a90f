#pragma once

#include "knowledge/materialicon.h"
#include "models/notekind.h"

#include <QString>

namespace tallowick::kindstyle {

// What the knowledge views read from a kind itself rather than its face:
// the marker icon and colour of trees, strips and menus, and the body a new
// note of the kind starts with.
MaterialIcon icon(NoteKind kind);
// Opaque colour as 0xAARRGGBB, the layout of a QRgb, so the UI can use it
// directly without the core depending on Gui.
quint32 color(NoteKind kind);
// The same colour as "#RRGGBB".
QString colorHex(NoteKind kind);
QString starterBody(NoteKind kind);

// The body promote gives an empty note and the starter body of a distill.
inline const QString kDistillSkeleton = QStringLiteral("## Job\n\n\n## Map\n\n\n## How\n\n\n## Never\n\n");

} // namespace tallowick::kindstyle
