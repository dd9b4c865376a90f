#pragma once

#include <QColor>
#include <QRectF>
#include <QSizeF>

#include <optional>

class QPainter;

namespace tallowick {

// Draws the measure overlay's crosshair through (x, y), a dot there, and
// the sticky box: the drag rectangle while a drag is under way (once it has
// any width), else the box at (x, y) of the kept size.
class CrosshairPainter
{
public:
    struct State
    {
        QSizeF overlay;
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
        std::optional<QRectF> drag;
    };

    static void paint(QPainter &painter, const State &state, const QColor &accent);
};

} // namespace tallowick
