/*
 * Named glyph code points for the sprint screens; each is turned into text with glyphs::text and
 * drawn in the theme's icon font by the delegate and the list screen.
 */
#pragma once

namespace tallowick::sprintglyphs {

// Material Icons code points of the sprint screens.
inline constexpr char16_t kTimer = 0xe425;
inline constexpr char16_t kPlay = 0xe037;
inline constexpr char16_t kPause = 0xe034;
inline constexpr char16_t kStop = 0xe047;
inline constexpr char16_t kSparkle = 0xe65f;
inline constexpr char16_t kClose = 0xe5cd;
inline constexpr char16_t kAdd = 0xe145;
inline constexpr char16_t kNote = 0xe06f;
inline constexpr char16_t kCheckCircle = 0xe86c;
inline constexpr char16_t kEdit = 0xe3c9;
inline constexpr char16_t kSkipNext = 0xe044;
inline constexpr char16_t kDragHandle = 0xe25d;

} // namespace tallowick::sprintglyphs
