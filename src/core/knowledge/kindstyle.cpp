/*
 * Maps each note kind to its marker icon, its opaque colour and its starter body, independently of
 * faces. icon and color name every enumerator and fall back to a muted default after the switch.
 * starterBody uses a default branch, so only atlas, flower, distill and checklist start with text.
 */
#include "kindstyle.h"

namespace tallowick::kindstyle {

MaterialIcon icon(NoteKind kind)
{
    using S = MaterialIconStyle;
    switch (kind) {
    case NoteKind::Capture:
        return MaterialIcon::named(QStringLiteral("edit_note"), S::Rounded);
    case NoteKind::Distill:
        return MaterialIcon::named(QStringLiteral("auto_awesome"));
    case NoteKind::Section:
        return MaterialIcon::named(QStringLiteral("menu_book"), S::Outlined);
    case NoteKind::Flower:
        return MaterialIcon::named(QStringLiteral("local_florist"), S::Outlined);
    case NoteKind::Atlas:
        return MaterialIcon::named(QStringLiteral("public"));
    case NoteKind::Catalog:
        return MaterialIcon::named(QStringLiteral("list_alt"), S::Outlined);
    case NoteKind::Checklist:
        // The tree marker uses the checklist_rtl glyph, while the checklist face shows
        // "checklist".
        return MaterialIcon::named(QStringLiteral("checklist_rtl"));
    case NoteKind::Conflict:
        return MaterialIcon::named(QStringLiteral("warning_amber"), S::Rounded);
    case NoteKind::Package:
        return MaterialIcon::named(QStringLiteral("inventory_2"), S::Outlined);
    case NoteKind::Nest:
        return MaterialIcon::named(QStringLiteral("folder_zip"), S::Outlined);
    case NoteKind::Unknown:
        break;
    }
    // Reached for Unknown and for any value outside the enumerators.
    return MaterialIcon::named(QStringLiteral("notes"), S::Outlined);
}

quint32 color(NoteKind kind)
{
    switch (kind) {
    case NoteKind::Distill:
        return 0xFFE8D5A3; // gold
    case NoteKind::Section:
        return 0xFF9B8CDB; // violet
    case NoteKind::Flower:
        return 0xFFE87BB5; // pink
    case NoteKind::Atlas:
    // Atlas and package share one colour, as do checklist and nest.
    case NoteKind::Package:
        return 0xFF58A6FF; // blue
    case NoteKind::Catalog:
        return 0xFF7EC8E3; // light blue
    case NoteKind::Checklist:
    case NoteKind::Nest:
        return 0xFF3FB950; // green
    case NoteKind::Conflict:
        return 0xFFF85149; // red
    case NoteKind::Capture:
    case NoteKind::Unknown:
        break;
    }
    // Capture and Unknown share this muted colour, which is also the fallback.
    return 0xFFA39BB8; // muted
}

QString colorHex(NoteKind kind)
{
    // Masks off the alpha byte, then pads to six hex digits so leading zeros survive. For example,
    // 0xFF58A6FF becomes 0x58A6FF, written "#58A6FF". toUpper only affects the digits a–f.
    return QStringLiteral("#%1").arg(color(kind) & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

QString starterBody(NoteKind kind)
{
    switch (kind) {
    case NoteKind::Atlas:
        return QStringLiteral("# Atlas\n\nMap the domain. Child flowers and distills below.\n");
    case NoteKind::Flower:
        return QStringLiteral("# Flower\n\nTopic cluster — distills and sections as children.\n");
    case NoteKind::Distill:
        return kDistillSkeleton;
    case NoteKind::Checklist:
        // One unchecked Markdown item, ready for its text.
        return QStringLiteral("- [ ] \n");
    // Every other kind, capture and section included, starts empty. Section children get their
    // bodies from sectionize instead.
    default:
        return QString();
    }
}

} // namespace tallowick::kindstyle
