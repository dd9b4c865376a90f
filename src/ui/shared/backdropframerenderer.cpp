/*
 * Converts a video frame straight into an RGB32 image of the visible part of the rectangle it is
 * drawn into, scaling by nearest sample. Per-axis sample tables map each output column and row to
 * the source column and row under its centre; the mapped frame is then read directly for 4:2:0
 * YUV, planar or semi-planar, and for the 32-bit packed RGB layouts, with YUV turned into RGB by
 * an integer matrix chosen from the frame's colour space and range. Any other layout is first
 * converted with QVideoFrame::toImage. render sizes a new image and fills all of it; renderInto
 * refills a sub-area of such an image.
 */
#include "shared/backdropframerenderer.h"

#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tallowick {

namespace {

// Y'CbCr to R'G'B' in fixed point (x 1024), for one matrix and range.
struct Matrix
{
    // y scales luma after yOffset is taken off; rv, gu, gv and bu are the chroma terms of red,
    // green and blue.
    int y, rv, gu, gv, bu, yOffset;
};

Matrix matrixFor(const QVideoFrameFormat &format)
{
    bool bt709;
    switch (format.colorSpace()) {
    case QVideoFrameFormat::ColorSpace_BT601:
        bt709 = false;
        break;
    case QVideoFrameFormat::ColorSpace_BT709:
    case QVideoFrameFormat::ColorSpace_BT2020:
    case QVideoFrameFormat::ColorSpace_AdobeRgb:
        bt709 = true;
        break;
    default:
        // Untagged streams follow the usual convention: HD sizes are BT.709.
        bt709 = format.frameHeight() >= 720;
        break;
    }
    const bool full = format.colorRange() == QVideoFrameFormat::ColorRange_Full;
    if (full)
        return bt709 ? Matrix{1024, 1613, -192, -479, 1900, 0} : Matrix{1024, 1436, -352, -731, 1815, 0};
    // Limited range takes 16 off luma and stretches it: y=16 gives 0*1192+512, shifted to 0; y=235
    // gives 219*1192+512 = 261560, shifted to 255. Full range uses luma as it is.
    return bt709 ? Matrix{1192, 1836, -218, -546, 2163, 16} : Matrix{1192, 1634, -401, -833, 2066, 16};
}

inline uint clamp8(int v)
{
    // Drops the 10 fraction bits and limits the result to 0–255.
    return uint(std::clamp(v >> 10, 0, 255));
}

inline uint rgbFromYuv(int y, int u, int v, const Matrix &m)
{
    // Adding 512, half of 1024, makes the shift in clamp8 round to nearest instead of down; chroma
    // is centred on 128, so u=v=128 gives no colour.
    const int yy = (y - m.yOffset) * m.y + 512;
    u -= 128;
    v -= 128;
    return 0xFF000000u | clamp8(yy + m.rv * v) << 16 | clamp8(yy + m.gu * u + m.gv * v) << 8 |
           clamp8(yy + m.bu * u);
}

// For each destination column (or row), the source column (or row) under its centre.
std::vector<int> sampleTable(int destStart, int count, qreal targetStart, qreal targetLength,
                             int sourceLength)
{
    std::vector<int> table(std::size_t(qMax(0, count)));
    // Source pixels per target pixel.
    const qreal scale = sourceLength / targetLength;
    for (int i = 0; i < count; ++i) {
        // Example: a target starting at 0 and 200 wide over a 100-pixel source maps column 5 to
        // floor(5.5*0.5) = 2; the clamp keeps edge columns inside the frame.
        const int s = int(std::floor((destStart + i + 0.5 - targetStart) * scale));
        table[std::size_t(i)] = std::clamp(s, 0, sourceLength - 1);
    }
    return table;
}

// Byte offsets of red, green and blue in one 32-bit pixel of a packed layout.
bool packedOffsets(QVideoFrameFormat::PixelFormat format, int &r, int &g, int &b)
{
    switch (format) {
    case QVideoFrameFormat::Format_BGRA8888:
    case QVideoFrameFormat::Format_BGRA8888_Premultiplied:
    case QVideoFrameFormat::Format_BGRX8888:
        // Offsets follow byte order in memory: BGRA stores blue first, so b=0 and r=2; a leading
        // alpha or X byte moves every colour up by one.
        r = 2, g = 1, b = 0;
        return true;
    case QVideoFrameFormat::Format_ARGB8888:
    case QVideoFrameFormat::Format_ARGB8888_Premultiplied:
    case QVideoFrameFormat::Format_XRGB8888:
        r = 1, g = 2, b = 3;
        return true;
    case QVideoFrameFormat::Format_RGBA8888:
    case QVideoFrameFormat::Format_RGBX8888:
        r = 0, g = 1, b = 2;
        return true;
    case QVideoFrameFormat::Format_ABGR8888:
    case QVideoFrameFormat::Format_XBGR8888:
        r = 3, g = 2, b = 1;
        return true;
    default:
        return false;
    }
}

// `out` pixels of `part` (in out's own coordinates) from the sample tables,
// which start at part's left column and top row.
void renderPacked(const uchar *bits, qsizetype stride, int r, int g, int b, const std::vector<int> &xs,
                  const std::vector<int> &ys, QImage &out, const QRect &part)
{
    for (int row = part.top(); row <= part.bottom(); ++row) {
        // The tables are indexed from part's top row and left column; each packed pixel is 4
        // bytes.
        const uchar *src = bits + ys[std::size_t(row - part.top())] * stride;
        auto *dst = reinterpret_cast<QRgb *>(out.scanLine(row));
        for (int col = part.left(); col <= part.right(); ++col) {
            const uchar *p = src + xs[std::size_t(col - part.left())] * 4;
            dst[col] = qRgb(p[r], p[g], p[b]);
        }
    }
}

} // namespace

QImage BackdropFrameRenderer::render(const QVideoFrame &source, const QRectF &target, const QRect &visible)
{
    if (!source.isValid() || target.width() <= 0 || target.height() <= 0)
        return QImage();
    // dest is in device pixels, and the output image's (0,0) is dest's top-left corner.
    const QRect dest = visible & target.toAlignedRect();
    if (dest.isEmpty() || source.size().isEmpty())
        return QImage();
    QImage out(dest.size(), QImage::Format_RGB32);
    // Passing visible as the area makes area & dest equal dest, so the whole image is drawn.
    return renderInto(out, source, target, visible, dest) ? out : QImage();
}

bool BackdropFrameRenderer::renderInto(QImage &out, const QVideoFrame &source, const QRectF &target,
                                       const QRect &visible, const QRect &area)
{
    const QRect dest = visible & target.toAlignedRect();
    const QSize frameSize = source.size();
    // The size check requires an image made by render for the same target and visible rectangle;
    // otherwise rows and columns would fall outside it.
    if (!source.isValid() || dest.isEmpty() || frameSize.isEmpty() || out.size() != dest.size())
        return false;
    // Moves the area into image coordinates; an area outside the image has nothing to draw and
    // still counts as success.
    const QRect part = (area & dest).translated(-dest.topLeft());
    if (part.isEmpty())
        return true;
    // Tables for the part alone: a frame is redrawn a few tiles at a time.
    const auto xs = sampleTable(dest.left() + part.left(), part.width(), target.left(), target.width(),
                                frameSize.width());
    const auto ys = sampleTable(dest.top() + part.top(), part.height(), target.top(), target.height(),
                                frameSize.height());

    // A copy, because map() is not available on the const source.
    QVideoFrame frame(source);
    const QVideoFrameFormat::PixelFormat format = frame.pixelFormat();
    int r = 0, g = 0, b = 0;
    const bool planar =
        format == QVideoFrameFormat::Format_YUV420P || format == QVideoFrameFormat::Format_YV12;
    const bool semiPlanar =
        format == QVideoFrameFormat::Format_NV12 || format == QVideoFrameFormat::Format_NV21;
    const bool packed = packedOffsets(format, r, g, b);
    if (!planar && !semiPlanar && !packed) {
        // A layout this reader does not know: let the toolkit convert it.
        const QImage image = source.toImage().convertToFormat(QImage::Format_RGB32);
        // The sample tables index a frame of frameSize, so an image of any other size is refused.
        if (image.isNull() || image.size() != frameSize)
            return false;
        // An RGB32 pixel is read with blue at byte 0, green at 1 and red at 2, the same offsets as
        // BGRA.
        renderPacked(image.constBits(), image.bytesPerLine(), 2, 1, 0, xs, ys, out, part);
        return true;
    }
    // On a failed map, out keeps whatever pixels it held before.
    if (!frame.map(QVideoFrame::ReadOnly))
        return false;
    if (packed) {
        renderPacked(frame.bits(0), frame.bytesPerLine(0), r, g, b, xs, ys, out, part);
        frame.unmap();
        return true;
    }
    const Matrix m = matrixFor(frame.surfaceFormat());
    const uchar *yPlane = frame.bits(0);
    const qsizetype yStride = frame.bytesPerLine(0);
    for (int row = part.top(); row <= part.bottom(); ++row) {
        const int sy = ys[std::size_t(row - part.top())];
        const uchar *yRow = yPlane + sy * yStride;
        auto *dst = reinterpret_cast<QRgb *>(out.scanLine(row));
        if (planar) {
            // YUV420P keeps U in plane 1 and V in plane 2; YV12 has them the other way round, so 3
            // - uPlane names the other plane.
            const int uPlane = format == QVideoFrameFormat::Format_YUV420P ? 1 : 2;
            // 4:2:0 chroma has one sample per 2x2 block of luma, so row and column are halved:
            // luma (5, 7) reads chroma (2, 3).
            const uchar *uRow = frame.bits(uPlane) + (sy / 2) * frame.bytesPerLine(uPlane);
            const uchar *vRow = frame.bits(3 - uPlane) + (sy / 2) * frame.bytesPerLine(3 - uPlane);
            for (int col = part.left(); col <= part.right(); ++col) {
                const int sx = xs[std::size_t(col - part.left())];
                dst[col] = rgbFromYuv(yRow[sx], uRow[sx / 2], vRow[sx / 2], m);
            }
        } else {
            const uchar *cRow = frame.bits(1) + (sy / 2) * frame.bytesPerLine(1);
            // NV12 interleaves U then V, NV21 V then U; uAt picks which byte of the pair is U.
            const int uAt = format == QVideoFrameFormat::Format_NV12 ? 0 : 1;
            for (int col = part.left(); col <= part.right(); ++col) {
                const int sx = xs[std::size_t(col - part.left())];
                // One chroma pair of two bytes covers two luma columns, hence the byte offset (sx
                // / 2) * 2.
                const uchar *c = cRow + (sx / 2) * 2;
                dst[col] = rgbFromYuv(yRow[sx], c[uAt], c[1 - uAt], m);
            }
        }
    }
    // Unmapped only after every row has been read from the mapped planes.
    frame.unmap();
    return true;
}

} // namespace tallowick
