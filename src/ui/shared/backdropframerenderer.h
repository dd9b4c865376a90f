#pragma once

#include <QImage>
#include <QRect>
#include <QRectF>

class QVideoFrame;

namespace tallowick {

// Turns one decoded backdrop frame straight into the pixels the window shows:
// the part of `target` (where the whole frame would be drawn, in device
// pixels) that falls inside `visible`, already scaled, so painting is a plain
// copy. Planar and semi-planar YUV and the 32-bit RGB layouts are read from
// the mapped frame; any other layout goes through the toolkit's own
// conversion. A null image when the frame cannot be read or nothing of it is
// visible.
class BackdropFrameRenderer
{
public:
    static QImage render(const QVideoFrame &frame, const QRectF &target, const QRect &visible);

    // Redraws only `area` (device pixels, inside `visible`) of an image made
    // by render() for the same target and visible rectangle; false when the
    // frame cannot be read.
    static bool renderInto(QImage &image, const QVideoFrame &frame, const QRectF &target,
                           const QRect &visible, const QRect &area);
};

} // namespace tallowick
