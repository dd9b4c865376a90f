#include "noterepository.h"

#include "import/knowledgeimportplan.h"

#include "database/tallowickdatabase.h"
#include "models/notemergeresult.h"
#include "services/notepushtarget.h"

#include <QHash>

#include <algorithm>

namespace tallowick {

namespace {

void sortNewestFirst(QList<NotePtr> &notes)
{
    std::stable_sort(notes.begin(), notes.end(),
                     [](const NotePtr &a, const NotePtr &b) { return a->modifiedAt > b->modifiedAt; });
}

// Sibling order: sortOrder, then lower-cased display title by UTF-16 code
// units. The titles are computed once per note, not once per comparison.
void sortAsSiblings(QList<NotePtr> &notes)
{
    struct Keyed
    {
        qint64 order;
        QString title;
        NotePtr note;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(notes.size()));
    for (const auto &n : notes)
        keyed.push_back({n->sortOrder, n->displayTitle().toLower(), n});
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        if (a.order != b.order)
            return a.order < b.order;
        return a.title < b.title;
    });
    for (qsizetype i = 0; i < notes.size(); ++i)
        notes[i] = keyed[size_t(i)].note;
}

} // namespace

// A copy of a lost version is stored once: where a record with its uuid
// exists (made here before, or by another device, maybe edited or deleted
// since), it stays as it is.
bool NoteRepository::isNewCopy(const QString &uuid, const QList<NotePtr> &staged) const
{
    if (m_database.noteByUuid(uuid))
        return false;
    return std::none_of(staged.begin(), staged.end(), [&](const NotePtr &n) { return n->uuid == uuid; });
}

NoteRepository::NoteRepository(TallowickDatabase &database, NotePushTarget *sync)
    : m_database(database)
    , m_sync(sync)
{}

QList<NotePtr> NoteRepository::getAll(bool includeMoving) const
{
    QList<NotePtr> out;
    for (const auto &n : m_database.allNotes()) {
        if (n->tombstone || (!includeMoving && n->isMovingPackage()))
            continue;
        out.append(n);
    }
    sortNewestFirst(out);
    return out;
}

NotePtr NoteRepository::getByUuid(const QString &uuid) const
{
    return m_database.noteByUuid(uuid);
}

QList<NotePtr> NoteRepository::getPinned() const
{
    QList<NotePtr> out;
    for (const auto &n : m_database.allNotes())
        if (n->isPinned && !n->tombstone)
            out.append(n);
    return out;
}

QList<NotePtr> NoteRepository::getChildren(const QString &parentUuid) const
{
    QList<NotePtr> out;
    for (const auto &n : m_database.allNotes())
        if (!n->tombstone && n->parentNoteId && *n->parentNoteId == parentUuid)
            out.append(n);
    sortAsSiblings(out);
    return out;
}

QList<NotePtr> NoteRepository::getKnowledgeRoots() const
{
    QList<NotePtr> base;
    QSet<QString> parents;
    for (const auto &n : m_database.allNotes()) {
        if (n->tombstone || n->isMovingPackage())
            continue;
        base.append(n);
        if (n->parentNoteId)
            parents.insert(*n->parentNoteId);
    }
    QList<NotePtr> roots;
    for (const auto &n : base)
        if (!n->parentNoteId && (n->isKnowledge() || parents.contains(n->uuid)))
            roots.append(n);
    sortAsSiblings(roots);
    return roots;
}

QList<NotePtr> NoteRepository::getKnowledgeChildren(const QString &parentUuid) const
{
    QList<NotePtr> out = getChildren(parentUuid);
    out.removeIf([](const NotePtr &n) { return n->isMovingPackage(); });
    return out;
}

void NoteRepository::upsert(const NotePtr &note)
{
    note->touchLocal();
    if (!note->origin || note->origin->isEmpty())
        note->origin = QStringLiteral("local");
    m_database.putNote(note);
    push(*note);
}

NotePtr NoteRepository::update(const QString &uuid, const std::function<void(Note &)> &change)
{
    const NotePtr note = m_database.write([&]() -> NotePtr {
        const NotePtr fresh = m_database.noteByUuid(uuid);
        if (!fresh)
            return nullptr;
        change(*fresh);
        fresh->touchLocal();
        if (!fresh->origin || fresh->origin->isEmpty())
            fresh->origin = QStringLiteral("local");
        m_database.putNote(fresh);
        return fresh;
    });
    if (note)
        push(*note);
    return note;
}

NotePtr NoteRepository::setPinned(const QString &uuid, bool pinned)
{
    return update(uuid, [pinned](Note &n) { n.isPinned = pinned; });
}

void NoteRepository::push(const Note &note)
{
    if (!m_sync)
        return;
    try {
        m_sync->pushNote(note);
    } catch (...) {
        // A live push is best effort: the note stays dirty and goes out with
        // the next full dump.
    }
}

int NoteRepository::softDelete(const QString &uuid)
{
    QSet<QString> inProgress;
    QList<NotePtr> marked;
    // The tree is walked as stored now, so children another process added
    // are deleted too.
    const int count = m_database.write([&] { return softDeleteTree(uuid, inProgress, marked); });
    for (const NotePtr &note : marked)
        push(*note);
    return count;
}

int NoteRepository::softDeleteTree(const QString &uuid, QSet<QString> &inProgress, QList<NotePtr> &marked)
{
    const NotePtr note = m_database.noteByUuid(uuid);
    // Parent links come from peers and imports too, so they may form a
    // cycle; a note already on the way down is not entered again.
    if (!note || note->tombstone || inProgress.contains(uuid))
        return 0;
    inProgress.insert(uuid);
    int count = 0;
    for (const auto &child : getChildren(uuid))
        count += softDeleteTree(child->uuid, inProgress, marked);
    note->tombstone = true;
    note->touchLocal();
    m_database.putNote(note);
    marked.append(note);
    return count + 1;
}

void NoteRepository::moveAmongSiblings(const QString &uuid, bool up)
{
    // The swap reads both sort orders, so it runs on the stored siblings.
    m_database.write([&] { moveAmongSiblingsNow(uuid, up); });
}

void NoteRepository::moveAmongSiblingsNow(const QString &uuid, bool up)
{
    const NotePtr note = m_database.noteByUuid(uuid);
    if (!note)
        return;
    const QList<NotePtr> siblings =
        note->parentNoteId ? getKnowledgeChildren(*note->parentNoteId) : getKnowledgeRoots();
    qsizetype a = -1;
    for (qsizetype i = 0; i < siblings.size(); ++i) {
        if (siblings[i]->uuid == uuid) {
            a = i;
            break;
        }
    }
    if (a < 0)
        return;
    const qsizetype b = up ? a - 1 : a + 1;
    if (b < 0 || b >= siblings.size())
        return;
    const NotePtr first = siblings[a];
    const NotePtr second = siblings[b];
    if (first->sortOrder == second->sortOrder) {
        first->sortOrder = b;
        second->sortOrder = a;
    } else {
        std::swap(first->sortOrder, second->sortOrder);
    }
    upsert(first);
    upsert(second);
}

QList<NotePtr> NoteRepository::applyImportPlan(const QList<Note> &planNotes)
{
    return m_database.write([&] { return applyImportPlanNow(planNotes); });
}

QList<NotePtr> NoteRepository::applyImportPlanNow(const QList<Note> &planNotes)
{
    QList<NotePtr> batch;
    QList<NotePtr> conflicts;
    for (const Note &planned : planNotes) {
        const NotePtr existing = m_database.noteByUuid(planned.uuid);
        if (!existing) {
            auto copy = std::make_shared<Note>(planned);
            copy->dirty = true;
            batch.append(copy);
            continue;
        }
        NoteMergeResult merged = Note::mergeLww(*existing, planned);
        *existing = std::move(merged.winner);
        batch.append(existing);
        if (merged.conflict && isNewCopy(merged.conflict->uuid, batch)) {
            auto conflict = std::make_shared<Note>(std::move(*merged.conflict));
            batch.append(conflict);
            conflicts.append(conflict);
        }
    }
    if (!batch.isEmpty())
        m_database.putNotesBulk(batch);
    return conflicts;
}

void NoteRepository::clearDirty(const QStringList &uuids)
{
    m_database.write([&] {
        for (const QString &uuid : uuids) {
            const NotePtr note = m_database.noteByUuid(uuid);
            if (!note)
                continue;
            note->dirty = false;
            m_database.putNote(note);
        }
    });
}

NotePtr NoteRepository::mergeRemote(const Note &remote)
{
    // Merged against the stored note, never against a copy another process
    // has since replaced.
    return m_database.write([&] { return mergeRemoteNow(remote); });
}

NotePtr NoteRepository::mergeRemoteNow(const Note &remote)
{
    const NotePtr local = m_database.noteByUuid(remote.uuid);
    if (!local) {
        auto copy = std::make_shared<Note>(remote);
        copy->dirty = false;
        m_database.putNote(copy);
        return nullptr;
    }
    NoteMergeResult merged = Note::mergeLww(*local, remote);
    // The winner replaces the content of the live object, so screens that
    // hold the note see the merged state.
    *local = std::move(merged.winner);
    m_database.putNote(local);
    if (!merged.conflict || m_database.noteByUuid(merged.conflict->uuid))
        return nullptr;
    auto conflict = std::make_shared<Note>(std::move(*merged.conflict));
    m_database.putNote(conflict);
    return conflict;
}

QList<NotePtr> NoteRepository::mergeRemoteBatch(const QList<Note> &remotes)
{
    return m_database.write([&] { return mergeRemoteBatchNow(remotes); });
}

QList<NotePtr> NoteRepository::mergeRemoteBatchNow(const QList<Note> &remotes)
{
    // Notes new to the vault are only put into the vault's map by the final
    // write, so later notes of the same batch find them here. The write list
    // keeps each record once, at the place its first store would have had,
    // so ids and vault order come out as with one store per merge.
    QHash<QString, NotePtr> pending;
    QList<NotePtr> batch;
    QSet<const Note *> inBatch;
    QList<NotePtr> conflicts;
    const auto stage = [&](const NotePtr &note) {
        if (!inBatch.contains(note.get())) {
            inBatch.insert(note.get());
            batch.append(note);
        }
    };
    for (const Note &remote : remotes) {
        NotePtr local = pending.value(remote.uuid);
        if (!local)
            local = m_database.noteByUuid(remote.uuid);
        if (!local) {
            auto copy = std::make_shared<Note>(remote);
            copy->dirty = false;
            pending.insert(copy->uuid, copy);
            stage(copy);
            continue;
        }
        NoteMergeResult merged = Note::mergeLww(*local, remote);
        *local = std::move(merged.winner);
        stage(local);
        if (merged.conflict && !pending.contains(merged.conflict->uuid) &&
            !m_database.noteByUuid(merged.conflict->uuid)) {
            auto conflict = std::make_shared<Note>(std::move(*merged.conflict));
            pending.insert(conflict->uuid, conflict);
            stage(conflict);
            conflicts.append(conflict);
        }
    }
    if (!batch.isEmpty())
        m_database.putNotesBulk(batch);
    return conflicts;
}

void NoteRepository::clearDirtyBatch(const QStringList &uuids)
{
    m_database.write([&] { clearDirtyBatchNow(uuids); });
}

void NoteRepository::clearDirtyBatchNow(const QStringList &uuids)
{
    QList<NotePtr> batch;
    QSet<QString> seen;
    for (const QString &uuid : uuids) {
        const NotePtr note = m_database.noteByUuid(uuid);
        if (!note || seen.contains(uuid))
            continue;
        seen.insert(uuid);
        note->dirty = false;
        batch.append(note);
    }
    if (!batch.isEmpty())
        m_database.putNotesBulk(batch);
}

} // namespace tallowick

namespace tallowick {

QList<NotePtr> NoteRepository::applyImportPlan(const KnowledgeImportPlan &plan)
{
    QList<Note> notes;
    notes.reserve(plan.nodes.size());
    for (const KnowledgeImportNode &node : plan.nodes)
        notes.append(node.note);
    return applyImportPlan(notes);
}

} // namespace tallowick
