#pragma once

#include <QRectF>

class QPainter;

namespace tallowick {

// The glass panel look: a rounded rectangle with a diagonal night gradient, a
// hairline border (gold or violet) and two soft shadows below it.
struct GlassDecoration
{
    qreal radius = 16;
    bool goldEdge = false;

    // Room the shadows need around the panel rectangle (they reach further
    // below than above).
    static constexpr int kShadowReach = 30;

    // Paints shadows, fill and border for a panel occupying `rect`; the
    // shadows spill outside `rect`, so the painter must not clip to it.
    void paint(QPainter &painter, const QRectF &rect) const;
};

inline GlassDecoration tallowickGlass(qreal radius, bool goldEdge = false)
{
    return GlassDecoration{radius, goldEdge};
}

} // namespace tallowick
