#pragma once

#include "models/note.h"

#include <QList>

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

namespace tallowick {

struct KnowledgeImportPlan;

class NotePushTarget;
class TallowickDatabase;

// The query and write rules for notes over the vault. Queries return the
// vault's live objects in new lists. Local writes are stamped, stored and,
// when the repository has a sync link, pushed to paired devices; a failing
// push is swallowed so a local write never fails because of sync. A
// repository without a link (merging of remote notes, knowledge screen)
// stores without pushing.
class NoteRepository
{
public:
    explicit NoteRepository(TallowickDatabase &database, NotePushTarget *sync = nullptr);

    NotePushTarget *sync() const { return m_sync; }

    // Live notes, newest modifiedAt first; moving packages only when asked.
    QList<NotePtr> getAll(bool includeMoving = false) const;
    // Soft-deleted or not.
    NotePtr getByUuid(const QString &uuid) const;
    // Pinned live notes in vault order, moving packages included.
    QList<NotePtr> getPinned() const;
    // Live children (moving packages included) by sortOrder, then by
    // lower-cased display title.
    QList<NotePtr> getChildren(const QString &parentUuid) const;
    // Live, non-package notes without a parent that are knowledge or have
    // children, in child order.
    QList<NotePtr> getKnowledgeRoots() const;
    QList<NotePtr> getKnowledgeChildren(const QString &parentUuid) const;

    // Every local note write: touchLocal, origin "local" when none, store,
    // push.
    void upsert(const NotePtr &note);
    // A change to one field or a few, made on the note as stored (another
    // process may have changed it since this one last looked), then stamped,
    // stored and pushed as upsert does. Null when no note has the uuid.
    NotePtr update(const QString &uuid, const std::function<void(Note &)> &change);
    NotePtr setPinned(const QString &uuid, bool pinned);
    // Marks the note and its live descendants (deepest first), each stored
    // and pushed on its own; the number marked, 0 when the note is missing
    // or already deleted.
    int softDelete(const QString &uuid);
    // Moves a knowledge node one place among its siblings by swapping sort
    // orders (list positions when the two are equal).
    void moveAmongSiblings(const QString &uuid, bool up);
    // Stores the planned notes of a knowledge import in one write: new
    // uuids as dirty copies, existing ones merged by last-writer-wins.
    // Nothing is stamped or pushed. Returns the conflict copies made.
    QList<NotePtr> applyImportPlan(const QList<Note> &planNotes);
    QList<NotePtr> applyImportPlan(const KnowledgeImportPlan &plan);
    // Acknowledged by a peer: dirty false, one store per note, no stamping.
    void clearDirty(const QStringList &uuids);
    // Merges a note received from a peer; stores without pushing. Returns
    // the stored conflict copy, or null.
    NotePtr mergeRemote(const Note &remote);

    // The same merges as mergeRemote for each note in order, each one
    // seeing the ones before it, but persisted in one write (one revision
    // step). Returns the conflict copies in the order they were made.
    QList<NotePtr> mergeRemoteBatch(const QList<Note> &remotes);
    // clearDirty for a whole acknowledgement in one write; nothing is
    // written when no listed uuid exists.
    void clearDirtyBatch(const QStringList &uuids);

private:
    // The parts that run inside one vault write transaction.
    int softDeleteTree(const QString &uuid, QSet<QString> &inProgress, QList<NotePtr> &marked);
    void moveAmongSiblingsNow(const QString &uuid, bool up);
    QList<NotePtr> applyImportPlanNow(const QList<Note> &planNotes);
    NotePtr mergeRemoteNow(const Note &remote);
    QList<NotePtr> mergeRemoteBatchNow(const QList<Note> &remotes);
    void clearDirtyBatchNow(const QStringList &uuids);
    bool isNewCopy(const QString &uuid, const QList<NotePtr> &staged) const;
    void push(const Note &note);

    TallowickDatabase &m_database;
    NotePushTarget *m_sync = nullptr;
};

} // namespace tallowick
