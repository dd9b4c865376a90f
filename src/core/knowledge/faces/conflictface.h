#pragma once

#include "knowledge/noteface.h"

namespace tallowick {

// The losing side of a last-writer-wins merge, kept for reference. It is
// read-only so the preserved text cannot drift; restoring turns it back into
// a capture.
class ConflictFace final : public NoteFace
{
public:
    QString id() const override { return QStringLiteral("conflict"); }
    QString label() const override { return QStringLiteral("Conflict copy"); }
    MaterialIcon icon() const override { return MaterialIcon::named(QStringLiteral("warning_amber")); }
    QString bodyHint() const override
    {
        return QStringLiteral("LWW loser preserved — restore body if needed");
    }
    QStringList fieldScaffoldKeys() const override
    {
        return {QStringLiteral("conflict_of"), QStringLiteral("conflict_version"),
                QStringLiteral("winner_version")};
    }
    QList<NoteAction> actions() const override
    {
        return {
            {QStringLiteral("restore_as_capture"), QStringLiteral("Restore as capture"),
             MaterialIcon::named(QStringLiteral("restore"))},
        };
    }
    bool readOnly() const override { return true; }
};

} // namespace tallowick
