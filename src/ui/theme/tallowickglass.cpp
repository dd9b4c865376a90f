#include "theme/tallowickglass.h"

#include "theme/tallowickcolors.h"
#include "theme/tallowicktheme.h"

#include <QCache>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tallowick {

namespace {

// A blurred shadow drawn as stacked rounded rectangles whose opacities add up
// to the shadow's colour, falling off like a gaussian toward the outside.
void softShadow(QPainter &p, const QRectF &rect, qreal radius, QColor colour, qreal dy, qreal blur)
{
    constexpr int steps = 10;
    const qreal total = colour.alphaF();
    qreal weights[steps];
    qreal sum = 0;
    for (int i = 0; i < steps; ++i) {
        const qreal x = (i + 0.5) / steps;
        weights[i] = std::exp(-4.0 * x * x);
        sum += weights[i];
    }
    p.setPen(Qt::NoPen);
    for (int i = steps - 1; i >= 0; --i) {
        const qreal grow = blur * 0.5 * (qreal(i) / steps) - blur * 0.15;
        colour.setAlphaF(float(total * weights[i] / sum * 1.6));
        p.setBrush(colour);
        p.drawRoundedRect(rect.translated(0, dy).adjusted(-grow, -grow, grow, grow), radius + grow,
                          radius + grow);
    }
}

// Panels are repainted whenever the backdrop behind them moves, and their
// look depends only on size and theme; so each look is drawn once and later
// paints copy it. Keyed by size, radius, edge, theme and pixel ratio.
QCache<QString, QImage> &glassCache()
{
    static QCache<QString, QImage> cache(24 * 1024); // cost in KiB
    return cache;
}

void paintGlass(QPainter &p, const QRectF &rect, qreal radius, bool goldEdge)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    // The light look keeps the same shape with a paper-white pane, so text in
    // the theme's ink stays readable on it.
    const bool dark = TallowickTheme::current().isDark();
    softShadow(p, rect, radius, TallowickColors::withOpacity(TallowickColors::violet(), dark ? 0.10 : 0.12),
               10, 28);
    softShadow(
        p, rect, radius,
        TallowickColors::withOpacity(dark ? QColor(Qt::black) : TallowickColors::ink(), dark ? 0.35 : 0.08),
        4, 16);

    QLinearGradient fill(rect.topLeft(), rect.bottomRight());
    if (dark) {
        fill.setColorAt(0.0, TallowickColors::withOpacity(TallowickColors::night(), 0.94));
        fill.setColorAt(1.0, TallowickColors::withOpacity(QColor(0x16, 0x16, 0x1F), 0.92));
    } else {
        fill.setColorAt(0.0, TallowickColors::withOpacity(Qt::white, 0.96));
        fill.setColorAt(1.0, TallowickColors::withOpacity(QColor(0xFB, 0xF9, 0xF5), 0.94));
    }
    QPainterPath shape;
    shape.addRoundedRect(rect, radius, radius);
    p.fillPath(shape, fill);
    const QColor gold = dark ? TallowickColors::gold() : QColor(0xB8, 0x98, 0x5A);
    const QColor edge = goldEdge
                            ? TallowickColors::withOpacity(gold, dark ? 0.35 : 0.55)
                            : TallowickColors::withOpacity(TallowickColors::violet(), dark ? 0.28 : 0.35);
    p.setPen(QPen(edge, 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    p.restore();
}

} // namespace

void GlassDecoration::paint(QPainter &p, const QRectF &rect) const
{
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const QSize size = rect.size().toSize();
    const QSize image = (QSizeF(size + QSize(2 * kShadowReach, 2 * kShadowReach)) * dpr).toSize();
    const qsizetype costKiB = qsizetype(image.width()) * image.height() * 4 / 1024 + 1;
    if (size.isEmpty() || costKiB > glassCache().maxCost()) {
        paintGlass(p, rect, radius, goldEdge);
        return;
    }
    const bool dark = TallowickTheme::current().isDark();
    const QString key = QStringLiteral("%1x%2 %3 %4 %5 %6")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(radius)
                            .arg(int(goldEdge))
                            .arg(int(dark))
                            .arg(dpr);
    QImage *cached = glassCache().object(key);
    if (!cached) {
        auto *drawn = new QImage(image, QImage::Format_ARGB32_Premultiplied);
        drawn->setDevicePixelRatio(dpr);
        drawn->fill(Qt::transparent);
        QPainter ip(drawn);
        paintGlass(
            ip,
            QRectF(GlassDecoration::kShadowReach, GlassDecoration::kShadowReach, size.width(), size.height()),
            radius, goldEdge);
        ip.end();
        cached = drawn;
        glassCache().insert(key, drawn, costKiB);
    }
    p.drawImage(rect.topLeft() - QPointF(kShadowReach, kShadowReach), *cached);
}

} // namespace tallowick
