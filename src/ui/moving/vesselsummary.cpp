/*
 * Builds the short texts the moving screens show for a vessel. These are a summary line joined by
 * a middle-dot separator, a preview of its first items, a sealed test on its status and an icon
 * glyph chosen by its kind.
 */
#include "moving/vesselsummary.h"

#include <QStringList>

namespace tallowick {

namespace {

// Shared by line and firstItems, so both texts use the same separator.
const QString kSep = QStringLiteral(" · ");

} // namespace

bool VesselSummary::isSealed(const MovingPackage &vessel)
{
    return vessel.status() == QLatin1String("packed");
}

QString VesselSummary::line(const MovingPackage &vessel, int childCount, bool withRoom)
{
    // For example, a box with 4 items, 2 children, room Kitchen, status packed and withRoom true
    // reads "box · 4 items · 2 nested · Kitchen · sealed".
    QString out =
        vessel.packageKind() + kSep + QString::number(vessel.items().size()) + QStringLiteral(" items");
    if (childCount > 0)
        out += kSep + QString::number(childCount) + QStringLiteral(" nested");
    if (withRoom && !vessel.room().isEmpty())
        out += kSep + vessel.room();
    if (isSealed(vessel))
        out += kSep + QStringLiteral("sealed");
    return out;
}

QString VesselSummary::firstItems(const MovingPackage &vessel)
{
    // mid(0, 3) yields fewer items, or none, when the vessel holds fewer than three, so short
    // lists need no check.
    return QStringList(vessel.items().mid(0, 3)).join(kSep);
}

char16_t VesselSummary::nestGlyph(const QString &kind)
{
    if (kind == QLatin1String("ziplock"))
        return 0xe1a1; // inventory_2
    if (kind == QLatin1String("bag"))
        return 0xf1cc; // shopping_bag
    if (kind == QLatin1String("box"))
        return 0xe149; // archive
    if (kind == QLatin1String("file"))
        return 0xe2c7; // folder
    if (kind == QLatin1String("pouch"))
        return 0xe8f9; // work (briefcase)
    if (kind == QLatin1String("sleeve"))
        return 0xf191; // chrome_reader_mode
    // Any kind not matched above gets this glyph.
    return 0xe574;     // category
}

} // namespace tallowick
