/*
 * This is the face the registry returns for any note on a sticky-window surface. It suggests no
 * children, so suggestedChildrenFor falls back to its kind-independent defaults. Its one action
 * leads back to the knowledge tab.
 */
#pragma once

#include "knowledge/noteface.h"

namespace tallowick {

// Every note shown in a desktop sticky window, whatever its kind.
class StickyFace final : public NoteFace
{
public:
    QString id() const override { return QStringLiteral("sticky"); }
    QString label() const override { return QStringLiteral("Sticky"); }
    MaterialIcon icon() const override { return MaterialIcon::named(QStringLiteral("push_pin")); }
    QString bodyHint() const override { return QStringLiteral("Sticky card — title + body snippet"); }
    QList<NoteAction> actions() const override
    {
        return {
            {QStringLiteral("show_in_knowledge"), QStringLiteral("Show in Knowledge"),
             MaterialIcon::named(QStringLiteral("account_tree"), MaterialIconStyle::Outlined)},
        };
    }
};

} // namespace tallowick
