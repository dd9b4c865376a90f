#pragma once

#include <QColor>
#include <QString>

namespace tallowick {

// The named colours of the look. Screens take colours from here or from the
// current TallowickTheme, never from literals of their own.
struct TallowickColors
{
    static QColor violet() { return QColor(0x9B, 0x8C, 0xDB); }
    static QColor gold() { return QColor(0xE8, 0xD5, 0xA3); }
    static QColor ink() { return QColor(0x1A, 0x1A, 0x2E); }
    static QColor night() { return QColor(0x1A, 0x18, 0x24); }
    static QColor muted() { return QColor(0xA3, 0x9B, 0xB8); }
    static QColor mutedLight() { return QColor(0x5C, 0x56, 0x70); }
    static QColor paper() { return QColor(0xF7, 0xF4, 0xEF); }
    static QColor cream() { return QColor(0xF2, 0xF0, 0xEB); }
    // Save state in the note editor: unsaved edits, then written.
    static QColor pending() { return QColor(0xF0, 0x9A, 0x3E); }
    static QColor done() { return QColor(0x5F, 0xB8, 0x7A); }
    // Open, not yet linked or sealed: the moving screens' blue.
    static QColor link() { return QColor(0x58, 0xA6, 0xFF); }
    // The colour a note gets when its own colour text does not parse.
    static QColor defaultNote() { return QColor(0xFF, 0xF9, 0xC4); }

    // `c` with its alpha replaced by `opacity` (0 … 1).
    static QColor withOpacity(QColor c, qreal opacity)
    {
        c.setAlphaF(float(opacity));
        return c;
    }

    // A note's colour text: the first "#" removed, "FF" put in front, read as
    // hexadecimal ARGB. Six digits give an opaque colour, eight keep their own
    // alpha; the empty text reads as 0xFF, a fully transparent blue.
    static QColor parseSticky(const QString &text);
};

} // namespace tallowick
