#pragma once

#include "moving/movingpackage.h"

#include <QString>

namespace tallowick {

// The one-line texts the moving screens show for a vessel.
struct VesselSummary
{
    // kind · n items [· m nested] [· room] [· sealed]; the room only when
    // `withRoom` and not empty, "nested" only for m > 0.
    static QString line(const MovingPackage &vessel, int childCount, bool withRoom);
    // The first three items joined with " · ".
    static QString firstItems(const MovingPackage &vessel);
    // The Material Icons glyph of a nest row by its kind.
    static char16_t nestGlyph(const QString &kind);
    static bool isSealed(const MovingPackage &vessel);
};

} // namespace tallowick
