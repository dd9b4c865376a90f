#pragma once

#include "knowledge/materialicon.h"
#include "models/notekind.h"

#include <QColor>
#include <QIcon>
#include <QString>

namespace tallowick::kglyphs {

// Material Icons code points the knowledge views draw with, beyond the ones
// the core names for kinds, faces and face actions.
inline constexpr char16_t kAdd = 0xe145;
inline constexpr char16_t kArrowBack = 0xe5c4;
inline constexpr char16_t kChevronRight = 0xe5cc;
inline constexpr char16_t kClose = 0xe5cd;
inline constexpr char16_t kContentCopy = 0xe14d;
inline constexpr char16_t kDot = 0xe061;
inline constexpr char16_t kEdit = 0xe3c9;
inline constexpr char16_t kExpandMore = 0xe5cf;
inline constexpr char16_t kFullscreen = 0xe5d0;
inline constexpr char16_t kFullscreenExit = 0xe5d1;
inline constexpr char16_t kLabel = 0xe892;
inline constexpr char16_t kMoreVert = 0xe5d4;
inline constexpr char16_t kBookmarkAdd = 0xe866;
inline constexpr char16_t kAccountTree = 0xe97a;
inline constexpr char16_t kDashboard = 0xe871;
inline constexpr char16_t kMenu = 0xe5d2;

inline QString text(char16_t codePoint)
{
    return QString(QChar(codePoint));
}

QString kindGlyph(NoteKind kind);
// A Material glyph drawn as an icon, for buttons whose text uses the text font.
QIcon icon(char16_t codePoint, const QColor &color, int pixelSize = 16);
QColor kindColor(NoteKind kind);

} // namespace tallowick::kglyphs
