/*
 * Gives the atlas kind its face: a fixed id, label, "public" icon, body hint and child
 * suggestions. It adds no scaffold keys or actions, and it is not read-only.
 */
#pragma once

#include "knowledge/noteface.h"

namespace tallowick {

// The root map of a domain.
class AtlasFace final : public NoteFace
{
public:
    QString id() const override { return QStringLiteral("atlas"); }
    QString label() const override { return QStringLiteral("Atlas"); }
    MaterialIcon icon() const override { return MaterialIcon::named(QStringLiteral("public")); }
    QString bodyHint() const override { return QStringLiteral("Atlas map — domain roots below"); }
    QList<NoteKind> suggestedChildKinds() const override
    {
        // The flower face offers the same list, so atlases and flowers suggest the same children.
        return {NoteKind::Flower, NoteKind::Distill, NoteKind::Catalog};
    }
};

} // namespace tallowick
