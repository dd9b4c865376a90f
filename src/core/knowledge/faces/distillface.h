/*
 * Gives distill notes their face: three suggested child kinds, five empty scaffold fields and two
 * actions that the knowledge screen dispatches by id.
 */
#pragma once

#include "knowledge/noteface.h"

namespace tallowick {

// A dense reference note; sectionize cuts it into numbered sections.
class DistillFace final : public NoteFace
{
public:
    QString id() const override { return QStringLiteral("distill"); }
    QString label() const override { return QStringLiteral("Distill"); }
    MaterialIcon icon() const override { return MaterialIcon::named(QStringLiteral("auto_awesome")); }
    QString bodyHint() const override
    {
        // Names the four headings of kDistillSkeleton, the body a new or promoted distill starts
        // with.
        return QStringLiteral("Body — encyclopedia mass lives here (Job · Map · How · Never)");
    }
    QList<NoteKind> suggestedChildKinds() const override
    {
        return {NoteKind::Section, NoteKind::Checklist, NoteKind::Capture};
    }
    QStringList fieldScaffoldKeys() const override
    {
        // NoteOps::promote seeds these keys into a note it turns into a distill, keeping any value
        // already present.
        return {QStringLiteral("coverage"), QStringLiteral("mode"), QStringLiteral("source_file"),
                QStringLiteral("sha"), QStringLiteral("bytes")};
    }
    QList<NoteAction> actions() const override
    {
        // Matches NoteOps::sectionize, which splits the body at "## " headings into section
        // children.
        return {
            {QStringLiteral("sectionize"), QStringLiteral("Sectionize H2s"),
             MaterialIcon::named(QStringLiteral("segment"))},
            {QStringLiteral("open_sticky"), QStringLiteral("Open as sticky"),
             MaterialIcon::named(QStringLiteral("push_pin"), MaterialIconStyle::Outlined)},
        };
    }
};

} // namespace tallowick
