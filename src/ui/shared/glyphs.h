#pragma once

#include <QChar>
#include <QString>

namespace tallowick::glyphs {

// Code points of the Material Icons font the screens draw with.
inline constexpr char16_t kArrowBack = 0xe5c4;
inline constexpr char16_t kChevronRight = 0xe5cc;
inline constexpr char16_t kCreateNewFolder = 0xe2cc;
inline constexpr char16_t kDelete = 0xe872;
inline constexpr char16_t kEdit = 0xe3c9;
inline constexpr char16_t kFolder = 0xe2c7;
inline constexpr char16_t kPushPin = 0xf10d;
inline constexpr char16_t kRefresh = 0xe5d5;
inline constexpr char16_t kSearch = 0xe8b6;
inline constexpr char16_t kStickyNote = 0xf1fc;

inline QString text(char16_t codePoint)
{
    return QString(QChar(codePoint));
}

} // namespace tallowick::glyphs
