#pragma once

#include <QString>

namespace tallowick {

// The drawing style of a Material icon. The core only records it; the theme
// decides which font renders it (the regular font when a style is missing).
enum class MaterialIconStyle { Filled, Outlined, Rounded };

// A Material Icons glyph: the name the font's ligature table uses and the
// code point the UI draws, so the core names icons without any Gui type.
struct MaterialIcon
{
    QString name;
    char32_t codePoint = 0;
    MaterialIconStyle style = MaterialIconStyle::Filled;

    // Looks the code point up by name among the glyphs the program uses.
    // An unknown name gives code point 0, which the UI draws as nothing.
    static MaterialIcon named(const QString &name, MaterialIconStyle style = MaterialIconStyle::Filled);

    // The glyph as a one-character text for a font-based label.
    QString glyph() const;

    bool operator==(const MaterialIcon &) const = default;
};

} // namespace tallowick
