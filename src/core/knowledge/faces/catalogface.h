#pragma once

#include "knowledge/noteface.h"

namespace tallowick {

// A curated index; its entries live in the body or on the links pane.
class CatalogFace final : public NoteFace
{
public:
    QString id() const override { return QStringLiteral("catalog"); }
    QString label() const override { return QStringLiteral("Catalog"); }
    MaterialIcon icon() const override { return MaterialIcon::named(QStringLiteral("list_alt")); }
    QString bodyHint() const override
    {
        return QStringLiteral("Curated index — links table in body or Links page");
    }
    QList<NoteKind> suggestedChildKinds() const override { return {NoteKind::Capture}; }
};

} // namespace tallowick
