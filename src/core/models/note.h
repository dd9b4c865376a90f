#pragma once

#include "models/fieldmap.h"
#include "models/notekind.h"
#include "models/notelink.h"
#include "util/isotime.h"

#include <boost/json.hpp>

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tallowick {

struct NoteMergeResult;

inline const QString kDefaultNoteColor = QStringLiteral("#FFF9C4");

// Optional values of Note::create.
struct NoteCreateOptions
{
    QString color = kDefaultNoteColor;
    FieldMap fields;
    std::optional<QString> folderId;
    NoteKind kind = NoteKind::Capture;
    std::optional<QString> origin;
    std::optional<QString> parentNoteId;
    qint64 sortOrder = 0;
    QStringList tagIds;
};

// The one polymorphic record of the vault: captured notes, knowledge nodes,
// moving packages and conflict copies differ by kind, parent and fields.
// The vault hands out shared live objects (NotePtr); a caller changes fields
// in place and stores the note again through a repository.
class Note
{
public:
    qint64 id = 0;
    QString uuid;
    QString title;
    QString body;
    std::optional<QString> folderId;
    QStringList tagIds;
    QString color = kDefaultNoteColor;
    bool isPinned = false;
    bool isLocked = false;
    Timestamp createdAt{};
    Timestamp modifiedAt{};
    qint64 version = 1;
    bool hasChecklist = false;
    std::optional<QString> parentNoteId;
    qint64 sortOrder = 0;
    QString kind = QStringLiteral("capture");
    FieldMap fields;
    QList<NoteLink> links;
    bool tombstone = false;
    bool dirty = true;
    std::optional<QString> origin;

    // A new local note: fresh uuid, both times now, dirty, origin "local"
    // unless given, a checklist exactly when the kind is one.
    static Note create(const QString &title, const QString &body, NoteCreateOptions options = {});

    // Lenient: renders most values to text; raises DecodeError only for a
    // tagIds that is not a list and for link values that are not text.
    static Note fromJson(const boost::json::object &o);
    boost::json::object toJson() const;

    NoteKind noteKind() const { return notekind::parse(kind); }
    void setNoteKind(NoteKind k) { kind = notekind::name(k); }

    QString displayTitle() const;
    bool isKnowledge() const;
    bool isMovingPackage() const;

    // Every local write goes through this: now, version + 1 (held at the
    // largest version rather than wrapping), dirty.
    void touchLocal();

    // Last-writer-wins: the higher version wins; on equal versions the
    // strictly later modifiedAt wins. A full tie between two different states
    // is decided the same way on every device (by their shared JSON form);
    // identical states keep this note.
    bool losesTo(const Note &other) const;
    // Merges a note received for the same uuid. A remote win keeps the local
    // id and arrives clean; when it replaces a different title or body of a
    // live local note, the overwritten text survives in a conflict copy.
    static NoteMergeResult mergeLww(const Note &local, const Note &remote);
    // The copy that keeps the text of a note about to be replaced by a
    // version winnerVersion: a conflict note that names the original. The
    // same replaced version always gives the same uuid and times, so a copy
    // is stored only where no record has that uuid yet.
    static Note conflictCopyOf(const Note &overwritten, qint64 winnerVersion);

    bool operator==(const Note &) const = default;
};

using NotePtr = std::shared_ptr<Note>;

} // namespace tallowick
