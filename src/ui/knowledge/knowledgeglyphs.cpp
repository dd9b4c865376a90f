/*
 * Gives note kinds their glyph and colour through kindstyle, and renders a single icon-font code
 * point into a QIcon.
 */
#include "knowledge/knowledgeglyphs.h"

#include "knowledge/kindstyle.h"
#include "theme/tallowicktheme.h"

#include <QPainter>
#include <QPixmap>

namespace tallowick::kglyphs {

QString kindGlyph(NoteKind kind)
{
    return kindstyle::icon(kind).glyph();
}

QColor kindColor(NoteKind kind)
{
    return QColor::fromRgba(kindstyle::color(kind));
}

QIcon icon(char16_t codePoint, const QColor &color, int pixelSize)
{
    // Twice the size at a device pixel ratio of 2: the pixmap is still pixelSize logical pixels
    // across, but sharp on dense screens. The text rect is in logical units.
    QPixmap pixmap(pixelSize * 2, pixelSize * 2);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setFont(TallowickTheme::iconFont(pixelSize));
    p.setPen(color);
    p.drawText(QRect(0, 0, pixelSize, pixelSize), Qt::AlignCenter, text(codePoint));
    p.end();
    return QIcon(pixmap);
}

} // namespace tallowick::kglyphs
