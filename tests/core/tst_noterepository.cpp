/*
 * Drives NoteRepository against a real vault from VaultFixture, seeding notes directly through
 * TallowickDatabase::putNote so that the repository acts only in the call under test.
 * RecordingPush stands in as the push target: it records each note it is handed and can throw, so
 * tests can check push order and whether a failed push undoes a write. Many checks compare shared
 * pointers by identity, because the repository hands out the database's own live objects.
 * v.reopen() then shows what actually reached storage rather than what changed only in memory. The
 * helpers build notes of a given kind, parent, order or age, and titles turns a result list into
 * text for ordering checks.
 */
#include "database/noterepository.h"
#include "database/tallowickdatabase.h"
#include "services/notepushtarget.h"
#include "vaultfixture.h"

#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

using namespace tallowick;

namespace {

// Sees every push; can be told to fail, as a sync link without a peer might.
struct RecordingPush : NotePushTarget
{
    // A copy of each note passed to pushNote, in call order; tests read uuids from it and compare
    // it with the live notes.
    QList<Note> pushed;
    // When set, every push throws std::runtime_error.
    bool fail = false;
    void pushNote(const Note &note) override
    {
        // The note is appended before the throw, so a failing push still counts as a push.
        pushed.append(note);
        if (fail)
            throw std::runtime_error("no peer");
    }
};

// Sets only the kind; every other create option keeps its default.
NoteCreateOptions ofKind(NoteKind kind)
{
    NoteCreateOptions o;
    o.kind = kind;
    return o;
}

// Stores through the database rather than the repository, so seeding pushes nothing, as the empty
// push lists in later tests confirm.
NotePtr put(TallowickDatabase &db, const QString &title, NoteKind kind = NoteKind::Capture,
            std::optional<QString> parent = std::nullopt, qint64 sortOrder = 0)
{
    NoteCreateOptions o;
    o.kind = kind;
    o.parentNoteId = parent;
    o.sortOrder = sortOrder;
    auto n = std::make_shared<Note>(Note::create(title, QString(), o));
    db.putNote(n);
    return n;
}

// A note last changed `secondsAgo` seconds before now.
NotePtr putAged(TallowickDatabase &db, const QString &title, int secondsAgo,
                NoteKind kind = NoteKind::Capture)
{
    auto n = std::make_shared<Note>(Note::create(title, QString(), ofKind(kind)));
    // Back-dating sets the newest-first order for getAll: with ages 300, 100 and 10, the order is
    // "new", "middle", "old".
    n->modifiedAt = isotime::now() - std::chrono::seconds(secondsAgo);
    db.putNote(n);
    return n;
}

// Turns a whole result order into a single value that one QCOMPARE can check.
QStringList titles(const QList<NotePtr> &notes)
{
    QStringList out;
    for (const auto &n : notes)
        out.append(n->title);
    return out;
}

} // namespace

class TestNoteRepository : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // By default getAll keeps live captures only, newest first. The Package and Nest kinds and
    // tombstoned notes are left out. getAll(true) also admits Package and Nest, so "bag" at 5s
    // leads, but it still drops the tombstones.
    void getAllFiltersAndOrders()
    {
        VaultFixture v;
        NoteRepository repo(*v.db);
        putAged(*v.db, QStringLiteral("old"), 300);
        putAged(*v.db, QStringLiteral("new"), 10);
        putAged(*v.db, QStringLiteral("middle"), 100);
        putAged(*v.db, QStringLiteral("bin"), 50, NoteKind::Package);
        putAged(*v.db, QStringLiteral("bag"), 5, NoteKind::Nest);
        auto gone = putAged(*v.db, QStringLiteral("gone"), 1);
        // The tombstone is set only in memory after putNote, yet getAll drops the note, because
        // the repository reads the same live objects.
        gone->tombstone = true;
        auto gonePackage = putAged(*v.db, QStringLiteral("gone bin"), 1, NoteKind::Package);
        gonePackage->tombstone = true;

        QCOMPARE(titles(repo.getAll()), (QStringList{"new", "middle", "old"}));
        QCOMPARE(titles(repo.getAll(true)), (QStringList{"bag", "new", "bin", "middle", "old"}));
        // Live objects, not copies.
        QVERIFY(repo.getAll().first() == v.db->allNotes()[1]);
        // Soft-deleted notes stay reachable by uuid.
        QVERIFY(repo.getByUuid(gone->uuid) == gone);
        // An unknown uuid gives a null pointer rather than throwing.
        QVERIFY(!repo.getByUuid(QStringLiteral("nope")));
    }

    // A single upsert bumps version 4 to 5, fills in the origin, sets dirty, refreshes modifiedAt,
    // raises the revision by exactly one and pushes once.
    void upsertStampsStoresAndPushes()
    {
        VaultFixture v;
        RecordingPush push;
        NoteRepository repo(*v.db, &push);
        putAged(*v.db, QStringLiteral("recent"), 1);
        // Aged an hour so that it sorts behind "recent"; when it moves to the front of getAll,
        // that shows the fresh modifiedAt was written.
        auto n = putAged(*v.db, QStringLiteral("edited"), 3600);
        n->version = 4;
        // An empty origin string, not only an absent one, is replaced by "local".
        n->origin = QString();
        n->dirty = false;
        const Timestamp before = n->modifiedAt;
        const int revision = v.db->revision();

        repo.upsert(n);
        QCOMPARE(n->version, 5);
        QCOMPARE(n->origin, std::optional<QString>(QStringLiteral("local")));
        QVERIFY(n->dirty);
        QVERIFY(n->modifiedAt > before);
        QCOMPARE(v.db->revision(), revision + 1);
        QCOMPARE(repo.getAll().first()->title, QStringLiteral("edited"));
        QCOMPARE(push.pushed.size(), 1);
        // The pushed copy equals the stamped note, so the push happens after version, origin and
        // dirty are set.
        QVERIFY(push.pushed.first() == *n);

        // Stored, not only changed in memory.
        v.reopen();
        const NotePtr stored = v.db->noteByUuid(n->uuid);
        QCOMPARE(stored->version, 5);
        QCOMPARE(stored->origin, std::optional<QString>(QStringLiteral("local")));
        QVERIFY(stored->dirty);
    }

    // upsert keeps an origin that is already set, such as a template tag. Only a reset origin
    // falls back to "local".
    void upsertKeepsAGivenOrigin()
    {
        VaultFixture v;
        NoteRepository repo(*v.db);
        auto n = put(*v.db, QStringLiteral("seeded"));
        n->origin = QStringLiteral("template:atlas");
        repo.upsert(n);
        QCOMPARE(n->origin, std::optional<QString>(QStringLiteral("template:atlas")));
        n->origin.reset();
        repo.upsert(n);
        QCOMPARE(n->origin, std::optional<QString>(QStringLiteral("local")));
    }

    // The push target throws, yet upsert returns normally, and the note gets a positive id and
    // survives a reopen.
    void failingPushDoesNotFailTheWrite()
    {
        VaultFixture v;
        RecordingPush push;
        push.fail = true;
        NoteRepository repo(*v.db, &push);
        // This note was never stored, so upsert inserts new notes as well as updating stored ones.
        auto n = std::make_shared<Note>(Note::create(QStringLiteral("offline"), QString()));
        repo.upsert(n);
        QCOMPARE(push.pushed.size(), 1);
        QVERIFY(n->id > 0);
        v.reopen();
        QVERIFY(v.db->noteByUuid(n->uuid));
    }

    // Deleting root tombstones root, a, b and a1, but not "other", and returns 4. The root's
    // version rises by one. The pushes run deepest first, from a1 to root.
    void softDeleteCountsTheLiveTree()
    {
        VaultFixture v;
        RecordingPush push;
        NoteRepository repo(*v.db, &push);
        auto root = put(*v.db, QStringLiteral("root"));
        auto a = put(*v.db, QStringLiteral("a"), NoteKind::Capture, root->uuid);
        auto b = put(*v.db, QStringLiteral("b"), NoteKind::Capture, root->uuid);
        auto grandchild = put(*v.db, QStringLiteral("a1"), NoteKind::Capture, a->uuid);
        auto unrelated = put(*v.db, QStringLiteral("other"));
        const qint64 rootVersion = root->version;

        QCOMPARE(repo.softDelete(root->uuid), 4);
        for (const auto &n : {root, a, b, grandchild})
            QVERIFY2(n->tombstone, qPrintable(n->title));
        QVERIFY(!unrelated->tombstone);
        QCOMPARE(root->version, rootVersion + 1);
        // Descendants are marked and pushed before their ancestors.
        QCOMPARE(push.pushed.size(), 4);
        QCOMPARE(push.pushed.first().uuid, grandchild->uuid);
        QCOMPARE(push.pushed.last().uuid, root->uuid);

        // A root that is already tombstoned has no live tree left, so the call returns 0. An
        // unknown uuid also returns 0. Neither call pushes.
        QCOMPARE(repo.softDelete(root->uuid), 0);
        QCOMPARE(repo.softDelete(QStringLiteral("missing")), 0);
        QCOMPARE(push.pushed.size(), 4);

        v.reopen();
        QVERIFY(v.db->noteByUuid(grandchild->uuid)->tombstone);
    }

    // "dead" is tombstoned before the delete, so only root and live count (2), and dead's version
    // stays as it was.
    void softDeleteSkipsAlreadyDeletedChildren()
    {
        VaultFixture v;
        NoteRepository repo(*v.db);
        auto root = put(*v.db, QStringLiteral("root"));
        auto live = put(*v.db, QStringLiteral("live"), NoteKind::Capture, root->uuid);
        auto dead = put(*v.db, QStringLiteral("dead"), NoteKind::Capture, root->uuid);
        dead->tombstone = true;
        v.db->putNote(dead);
        const qint64 deadVersion = dead->version;
        QCOMPARE(repo.softDelete(root->uuid), 2);
        QVERIFY(live->tombstone);
        QCOMPARE(dead->version, deadVersion);
    }

    void softDeleteEndsOnParentCycles()
    {
        // Parent links arrive from peers and imports; a loop among them
        // must not recurse forever.
        VaultFixture v;
        NoteRepository repo(*v.db);
        auto a = put(*v.db, QStringLiteral("a"));
        auto b = put(*v.db, QStringLiteral("b"), NoteKind::Capture, a->uuid);
        // a and b are now each other's parent, which forms a two-note loop.
        a->parentNoteId = b->uuid;
        v.db->putNote(a);
        auto self = put(*v.db, QStringLiteral("self"));
        self->parentNoteId = self->uuid;
        v.db->putNote(self);

        // The loop is walked once, so a and b each count once, giving 2. A self-parented note
        // counts only itself.
        QCOMPARE(repo.softDelete(a->uuid), 2);
        QVERIFY(a->tombstone && b->tombstone);
        QCOMPARE(repo.softDelete(self->uuid), 1);
    }

    // Children sort by sortOrder first: "first" at -1 leads, then the order-0 titles follow.
    // getKnowledgeChildren also drops the Nest child "beta"; both calls skip the tombstoned
    // "gone".
    void childrenAndPinned()
    {
        VaultFixture v;
        NoteRepository repo(*v.db);
        auto parent = put(*v.db, QStringLiteral("parent"), NoteKind::Atlas);
        put(*v.db, QStringLiteral("zeta"), NoteKind::Section, parent->uuid, 0);
        put(*v.db, QStringLiteral("Alpha"), NoteKind::Section, parent->uuid, 0);
        put(*v.db, QStringLiteral("first"), NoteKind::Section, parent->uuid, -1);
        put(*v.db, QStringLiteral("beta"), NoteKind::Nest, parent->uuid, 0);
        auto gone = put(*v.db, QStringLiteral("gone"), NoteKind::Section, parent->uuid, 0);
        gone->tombstone = true;

        QCOMPARE(titles(repo.getChildren(parent->uuid)), (QStringList{"first", "Alpha", "beta", "zeta"}));
        QCOMPARE(titles(repo.getKnowledgeChildren(parent->uuid)), (QStringList{"first", "Alpha", "zeta"}));

        auto pinnedBin = put(*v.db, QStringLiteral("pinned bin"), NoteKind::Package);
        auto pinnedNote = put(*v.db, QStringLiteral("pinned note"));
        auto pinnedGone = put(*v.db, QStringLiteral("pinned gone"));
        // getPinned keeps a Package, which the default getAll leaves out, and still skips the
        // pinned note that is tombstoned.
        pinnedBin->isPinned = pinnedNote->isPinned = pinnedGone->isPinned = true;
        pinnedGone->tombstone = true;
        QCOMPARE(titles(repo.getPinned()), (QStringList{"pinned bin", "pinned note"}));
    }

    // Roots are live, parentless Atlas and Catalog notes, even with no children, plus parentless
    // captures with at least one live child. A childless capture, a Package with a child, child
    // notes and a tombstoned atlas are all excluded.
    void knowledgeRoots()
    {
        VaultFixture v;
        NoteRepository repo(*v.db);
        auto captureParent = put(*v.db, QStringLiteral("capture with child"));
        put(*v.db, QStringLiteral("child"), NoteKind::Capture, captureParent->uuid);
        put(*v.db, QStringLiteral("lonely capture"));
        auto package = put(*v.db, QStringLiteral("bin with bag"), NoteKind::Package);
        put(*v.db, QStringLiteral("bag"), NoteKind::Nest, package->uuid);
        put(*v.db, QStringLiteral("bare atlas"), NoteKind::Atlas);
        put(*v.db, QStringLiteral("Catalog"), NoteKind::Catalog);
        auto gone = put(*v.db, QStringLiteral("deleted atlas"), NoteKind::Atlas);
        gone->tombstone = true;
        // A tombstoned child does not make its parent a root.
        auto withDeadChild = put(*v.db, QStringLiteral("capture with dead child"));
        auto deadChild = put(*v.db, QStringLiteral("dead child"), NoteKind::Capture, withDeadChild->uuid);
        deadChild->tombstone = true;

        // The expected list is in case-blind title order: "Catalog" follows "capture with child"
        // because 'p' comes before 't'.
        QCOMPARE(titles(repo.getKnowledgeRoots()),
                 (QStringList{"bare atlas", "capture with child", "Catalog"}));
    }

    // Both siblings start at order 0 and are listed first, second. So "first" cannot move up,
    // "second" cannot move down, and an unknown uuid is ignored; none of these calls writes or
    // pushes.
    void moveAmongSiblings()
    {
        VaultFixture v;
        RecordingPush push;
        NoteRepository repo(*v.db, &push);
        auto parent = put(*v.db, QStringLiteral("parent"), NoteKind::Atlas);
        auto first = put(*v.db, QStringLiteral("first"), NoteKind::Section, parent->uuid);
        auto second = put(*v.db, QStringLiteral("second"), NoteKind::Section, parent->uuid);

        repo.moveAmongSiblings(first->uuid, true);
        QVERIFY(push.pushed.isEmpty());
        repo.moveAmongSiblings(second->uuid, false);
        QVERIFY(push.pushed.isEmpty());
        repo.moveAmongSiblings(QStringLiteral("missing"), true);
        QVERIFY(push.pushed.isEmpty());

        // Equal orders: list positions become the orders.
        repo.moveAmongSiblings(second->uuid, true);
        QCOMPARE(second->sortOrder, 0);
        QCOMPARE(first->sortOrder, 1);
        QCOMPARE(titles(repo.getKnowledgeChildren(parent->uuid)), (QStringList{"second", "first"}));
        // The moved note is written first; both are stamped and pushed.
        QCOMPARE(push.pushed.size(), 2);
        QCOMPARE(push.pushed[0].uuid, second->uuid);
        QCOMPARE(push.pushed[1].uuid, first->uuid);
        QVERIFY(second->dirty && first->dirty);

        // Distinct orders are swapped.
        first->sortOrder = 7;
        repo.moveAmongSiblings(first->uuid, true);
        QCOMPARE(first->sortOrder, 0);
        QCOMPARE(second->sortOrder, 7);
    }

    // Three atlas roots share order 0. Their positions A 0, B 1, C 2 become the orders, so moving
    // C up leaves C at 1 and B at 2.
    void moveAmongRootsWithEqualOrders()
    {
        VaultFixture v;
        NoteRepository repo(*v.db);
        put(*v.db, QStringLiteral("A"), NoteKind::Atlas);
        auto b = put(*v.db, QStringLiteral("B"), NoteKind::Atlas);
        auto c = put(*v.db, QStringLiteral("C"), NoteKind::Atlas);
        repo.moveAmongSiblings(c->uuid, true);
        QCOMPARE(c->sortOrder, 1);
        QCOMPARE(b->sortOrder, 2);
        QCOMPARE(titles(repo.getKnowledgeRoots()), (QStringList{"A", "C", "B"}));
    }

    // A childless capture is not a knowledge root, so it has no sibling list, and the move leaves
    // its version and order unchanged.
    void moveOfANoteOutsideItsSiblingListDoesNothing()
    {
        VaultFixture v;
        NoteRepository repo(*v.db);
        auto capture = put(*v.db, QStringLiteral("plain capture"));
        put(*v.db, QStringLiteral("atlas"), NoteKind::Atlas);
        const qint64 version = capture->version;
        repo.moveAmongSiblings(capture->uuid, false);
        QCOMPARE(capture->version, version);
        QCOMPARE(capture->sortOrder, 0);
    }

    // One batch covers four cases: a new note, a newer copy identical apart from its version, a
    // newer copy with a changed title, and an older copy. The whole batch raises the revision once
    // and pushes nothing.
    void applyImportPlan()
    {
        VaultFixture v;
        RecordingPush push;
        NoteRepository repo(*v.db, &push);
        auto same = put(*v.db, QStringLiteral("same"), NoteKind::Section);
        auto changed = put(*v.db, QStringLiteral("old title"), NoteKind::Section);
        changed->dirty = false;
        auto newer = put(*v.db, QStringLiteral("local wins"), NoteKind::Section);
        newer->version = 9;
        const int revision = v.db->revision();

        Note fresh = Note::create(QStringLiteral("fresh"), QString(), ofKind(NoteKind::Atlas));
        fresh.dirty = false;
        // With no id, the database must assign one, which is checked as positive below.
        fresh.id = 0;
        Note sameCopy = *same;
        sameCopy.version += 1;
        Note changedCopy = *changed;
        changedCopy.version += 1;
        changedCopy.title = QStringLiteral("new title");
        Note olderCopy = *newer;
        olderCopy.version = 2;
        olderCopy.title = QStringLiteral("stale");

        // Only the changed note yields a conflict copy: its old local title is kept under a
        // "conflict · " prefix. The older copy loses to local version 9, and the identical copy
        // adds nothing.
        const QList<NotePtr> conflicts = repo.applyImportPlan({fresh, sameCopy, changedCopy, olderCopy});
        QCOMPARE(v.db->revision(), revision + 1);
        QVERIFY(push.pushed.isEmpty());
        QCOMPARE(conflicts.size(), 1);
        QCOMPARE(conflicts.first()->title, QStringLiteral("conflict · old title"));
        QVERIFY(conflicts.first()->id > 0);

        const NotePtr storedFresh = v.db->noteByUuid(fresh.uuid);
        // The new note is stored dirty even though it arrived clean, while the overwritten note
        // stays clean.
        QVERIFY(storedFresh->dirty);
        QVERIFY(storedFresh->id > 0);
        QCOMPARE(storedFresh->version, fresh.version);
        QCOMPARE(v.db->noteByUuid(changed->uuid)->title, QStringLiteral("new title"));
        QVERIFY(!v.db->noteByUuid(changed->uuid)->dirty);
        QCOMPARE(v.db->noteByUuid(newer->uuid)->title, QStringLiteral("local wins"));
        // Both new uuids are appended in batch order: the planned note, then
        // the conflict copy made after it.
        const auto all = v.db->allNotes();
        QCOMPARE(all.last()->uuid, conflicts.first()->uuid);

        // An empty plan returns no conflicts and leaves the revision where it was.
        QVERIFY(repo.applyImportPlan(QList<Note>{}).isEmpty());
        QCOMPARE(v.db->revision(), revision + 1);
    }

    // clearDirty clears the flag on each known uuid without touching version or modifiedAt and
    // without pushing. The unknown uuid is skipped, and the revision rises by 2, once for each
    // known uuid here.
    void clearDirty()
    {
        VaultFixture v;
        RecordingPush push;
        NoteRepository repo(*v.db, &push);
        auto a = put(*v.db, QStringLiteral("a"));
        auto b = put(*v.db, QStringLiteral("b"));
        const qint64 version = a->version;
        const Timestamp modified = a->modifiedAt;
        const int revision = v.db->revision();
        repo.clearDirty({a->uuid, QStringLiteral("unknown"), b->uuid});
        QVERIFY(!a->dirty && !b->dirty);
        QCOMPARE(a->version, version);
        QCOMPARE(a->modifiedAt, modified);
        QCOMPARE(v.db->revision(), revision + 2);
        QVERIFY(push.pushed.isEmpty());
        v.reopen();
        QVERIFY(!v.db->noteByUuid(a->uuid)->dirty);
    }

    // A remote note that is unknown locally is stored clean, and no conflict copy is returned.
    void mergeRemoteOfANewNote()
    {
        VaultFixture v;
        RecordingPush push;
        NoteRepository repo(*v.db, &push);
        put(*v.db, QStringLiteral("local"));
        Note remote = Note::create(QStringLiteral("from peer"), QStringLiteral("text"));
        // The peer's id is kept as it is; nextId still reads 2 after one local note, so 57 does
        // not move the local counter.
        remote.id = 57;
        QVERIFY(!repo.mergeRemote(remote));
        const NotePtr stored = v.db->noteByUuid(remote.uuid);
        QVERIFY(!stored->dirty);
        QCOMPARE(stored->id, 57);
        QCOMPARE(v.db->nextId(), 2);

        // A note that arrives without an id takes the next local id, here 2.
        Note unnumbered = Note::create(QStringLiteral("no id"), QString());
        repo.mergeRemote(unnumbered);
        QCOMPARE(v.db->noteByUuid(unnumbered.uuid)->id, 2);
        QVERIFY(push.pushed.isEmpty());
    }

    // A remote version 5 of a clean local version 4 with a new title overwrites the local note in
    // place and also returns a conflict copy.
    void mergeRemoteOverALocalNote()
    {
        VaultFixture v;
        NoteRepository repo(*v.db);
        auto local = put(*v.db, QStringLiteral("mine"));
        local->version = 4;
        local->dirty = false;
        v.db->putNote(local);
        const qint64 localId = local->id;

        Note remote = *local;
        remote.id = 999;
        remote.version = 5;
        remote.title = QStringLiteral("theirs");
        remote.dirty = true;
        QSignalSpy revisions(v.db.get(), &TallowickDatabase::revisionChanged);
        const NotePtr conflict = repo.mergeRemote(remote);
        QVERIFY(conflict);
        // The merge raises revisionChanged twice, not once for the whole merge.
        QCOMPARE(revisions.size(), 2);
        // The live object the screens hold now shows the winner.
        QCOMPARE(local->title, QStringLiteral("theirs"));
        // The local id survives, and the remote dirty flag is not taken over.
        QCOMPARE(local->id, localId);
        QVERIFY(!local->dirty);
        QVERIFY(v.db->noteByUuid(conflict->uuid) == conflict);
        QVERIFY(conflict->id > 0);
        // The copy links back to the overwritten note through its conflict_of field.
        QCOMPARE(conflict->fields.value(QStringLiteral("conflict_of")), local->uuid);

        // The same note again: an identical remote keeps the local note.
        QVERIFY(!repo.mergeRemote(remote));
        QCOMPARE(v.db->allNotes().size(), 2);

        v.reopen();
        QCOMPARE(v.db->noteByUuid(remote.uuid)->title, QStringLiteral("theirs"));
        QVERIFY(v.db->noteByUuid(conflict->uuid)->body.startsWith(QStringLiteral("<!-- conflict of ")));
    }

    // Both vaults derive the same uuid for the copy of the same lost version, so copies arriving
    // from peers merge into one record instead of multiplying.
    void aLostVersionIsCopiedOncePerVault()
    {
        // Two devices hold the same version and both lose it to a third.
        VaultFixture a;
        VaultFixture b;
        NoteRepository repoA(*a.db);
        NoteRepository repoB(*b.db);
        auto mine = put(*a.db, QStringLiteral("shopping"));
        Note shared = *mine;
        // Clearing the id lets vault B assign its own when it stores the shared version.
        shared.id = 0;
        repoB.mergeRemote(shared);
        Note winner = shared;
        winner.version = shared.version + 3;
        winner.title = QStringLiteral("errands");
        const NotePtr copyA = repoA.mergeRemote(winner);
        const NotePtr copyB = repoB.mergeRemote(winner);
        QVERIFY(copyA && copyB);
        QCOMPARE(copyA->uuid, copyB->uuid);

        // Each device's copy reaches the other: one record, no copy of it.
        Note fromB = *copyB;
        fromB.id = 0;
        // B's copy already exists in A under the same uuid, so merging it yields no further copy.
        QVERIFY(!repoA.mergeRemote(fromB));
        QCOMPARE(a.db->noteCount(), 2);

        // A copy already there (here edited since) is never replaced by
        // making the same copy again.
        repoA.update(copyA->uuid, [](Note &n) { n.title = QStringLiteral("kept my edit"); });
        // Restoring the lost version recreates the conflict, yet the existing edited copy is
        // neither replaced nor duplicated.
        a.db->putNote(std::make_shared<Note>(shared)); // the lost version, as it was
        QVERIFY(!repoA.mergeRemote(winner));
        QCOMPARE(a.db->noteByUuid(copyA->uuid)->title, QStringLiteral("kept my edit"));
        QCOMPARE(a.db->noteCount(), 2);
    }
};

QTEST_APPLESS_MAIN(TestNoteRepository)
#include "tst_noterepository.moc"
