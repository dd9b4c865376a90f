/*
 * Gives section notes their face. NoteOps::sectionize seeds this scaffold and then sets
 * section_index, so atlas_role starts empty and section_index holds a 1-based number.
 */
#pragma once

#include "knowledge/noteface.h"

namespace tallowick {

// A numbered chapter cut out of a distill; "section_index" holds its number.
class SectionFace final : public NoteFace
{
public:
    QString id() const override { return QStringLiteral("section"); }
    QString label() const override { return QStringLiteral("Section"); }
    MaterialIcon icon() const override
    {
        return MaterialIcon::named(QStringLiteral("menu_book"), MaterialIconStyle::Outlined);
    }
    QString bodyHint() const override { return QStringLiteral("Section body — numbered atlas chapter"); }
    // Section is not listed, so suggestions never offer a section inside a section.
    QList<NoteKind> suggestedChildKinds() const override { return {NoteKind::Capture, NoteKind::Checklist}; }
    QStringList fieldScaffoldKeys() const override
    {
        return {QStringLiteral("section_index"), QStringLiteral("atlas_role")};
    }
};

} // namespace tallowick
