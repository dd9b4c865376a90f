#include "materialicon.h"

namespace tallowick {

namespace {

struct Glyph
{
    const char16_t *name;
    char32_t codePoint;
};

// Code points of the Material Icons font shipped by the platform. Only the
// glyphs named by kinds, faces and face actions are listed.
constexpr Glyph kGlyphs[] = {
    {u"account_tree", 0xe97a},  {u"auto_awesome", 0xe65f}, {u"checklist", 0xe6b1},
    {u"checklist_rtl", 0xe6b3}, {u"edit_note", 0xe745},    {u"folder_zip", 0xeb2c},
    {u"inventory_2", 0xe1a1},   {u"list_alt", 0xe0ee},     {u"local_florist", 0xe545},
    {u"menu_book", 0xea19},     {u"notes", 0xe26c},        {u"public", 0xe80b},
    {u"push_pin", 0xf10d},      {u"restore", 0xe8b3},      {u"segment", 0xe94b},
    {u"warning_amber", 0xf083},
};

} // namespace

MaterialIcon MaterialIcon::named(const QString &name, MaterialIconStyle style)
{
    MaterialIcon icon{name, 0, style};
    for (const Glyph &g : kGlyphs) {
        if (name == QStringView(g.name)) {
            icon.codePoint = g.codePoint;
            break;
        }
    }
    return icon;
}

QString MaterialIcon::glyph() const
{
    if (codePoint == 0)
        return QString();
    return QString::fromUcs4(&codePoint, 1);
}

} // namespace tallowick
