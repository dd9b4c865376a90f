/*
 * Paints one overlay frame in a fixed order: translucent crosshair lines across the whole overlay,
 * a solid dot at (x, y), then the optional sticky box, inside save/restore so the caller's painter
 * state comes back unchanged.
 */
#include "presets/crosshairpainter.h"

#include <QPainter>

namespace tallowick {

void CrosshairPainter::paint(QPainter &p, const State &s, const QColor &accent)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    QColor line = accent;
    line.setAlpha(150);
    p.setPen(QPen(line, 1));
    p.drawLine(QPointF(0, s.y), QPointF(s.overlay.width(), s.y));
    p.drawLine(QPointF(s.x, 0), QPointF(s.x, s.overlay.height()));
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    p.drawEllipse(QPointF(s.x, s.y), 5, 5);
    std::optional<QRectF> box;
    // A drag begins with a zero-size rectangle, so no box shows until the pointer has moved
    // sideways.
    if (s.drag) {
        if (s.drag->width() > 0)
            box = *s.drag;
    } else {
        // Without a drag, the box is the kept width and height anchored at the crosshair point.
        box = QRectF(s.x, s.y, s.width, s.height);
    }
    if (box) {
        QColor fill = accent;
        fill.setAlpha(40);
        p.setBrush(fill);
        p.setPen(QPen(accent, 2));
        p.drawRoundedRect(*box, 6, 6);
    }
    p.restore();
}

} // namespace tallowick
