/*
 * Gives checklist notes a face with only identity, icon and hint. It suggests no children, so the
 * registry falls back to its own defaults.
 */
#pragma once

#include "knowledge/noteface.h"

namespace tallowick {

// A Markdown checklist.
class ChecklistFace final : public NoteFace
{
public:
    QString id() const override { return QStringLiteral("checklist"); }
    QString label() const override { return QStringLiteral("Checklist"); }
    MaterialIcon icon() const override { return MaterialIcon::named(QStringLiteral("checklist")); }
    QString bodyHint() const override { return QStringLiteral("Checklist — markdown - [ ] items"); }
};

} // namespace tallowick
