/*
 * Gives flower notes their face. A flower suggests flowers under itself, so clusters can nest to
 * any depth, and it seeds two empty scaffold keys.
 */
#pragma once

#include "knowledge/noteface.h"

namespace tallowick {

// A topic cluster inside an atlas.
class FlowerFace final : public NoteFace
{
public:
    QString id() const override { return QStringLiteral("flower"); }
    QString label() const override { return QStringLiteral("Flower"); }
    MaterialIcon icon() const override
    {
        return MaterialIcon::named(QStringLiteral("local_florist"), MaterialIconStyle::Outlined);
    }
    QString bodyHint() const override { return QStringLiteral("Flower overview — children hold the walks"); }
    QList<NoteKind> suggestedChildKinds() const override
    {
        return {NoteKind::Flower, NoteKind::Distill, NoteKind::Catalog};
    }
    QStringList fieldScaffoldKeys() const override
    {
        // They go in only through seedScaffold, which never overwrites a value already there.
        return {QStringLiteral("constellation_id"), QStringLiteral("mission_band")};
    }
};

} // namespace tallowick
