/*
 * Tests for MovingRepository against a real vault. They cover its queries, its item and metadata
 * writes, soft delete of whole package trees, twelve-of-each seeding, and import of boxes given as
 * JSON objects. MovingFixture owns a VaultFixture, a RecordingPush and a repository wired to both.
 * This lets each test count store revisions with a QSignalSpy on revisionChanged and list what was
 * pushed, in order. Setup puts notes straight into the database; the repository is then driven,
 * and its effects are checked on the shared NotePtrs, the push log and, after reopen, on disk.
 */
#include "moving/movingerror.h"
#include "moving/movingrepository.h"
#include "registry/identityproviders.h"
#include "registry/movingproviders.h"
#include "registry/storeproviders.h"
#include "registry/syncproviders.h"
#include "services/identityservice.h"
#include "services/notepushtarget.h"
#include "services/settingsservice.h"
#include "sync/syncservice.h"
#include "vaultfixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace tallowick;

namespace {

// Records what the repository pushes, in order; can be told to fail.
struct RecordingPush : NotePushTarget
{
    // Every note handed to pushNote, appended before any throw, so a failing push is still logged.
    QList<Note> pushed;
    // When set, pushNote throws after recording, which lets a test check that writes still
    // complete.
    bool fail = false;
    void pushNote(const Note &note) override
    {
        pushed.append(note);
        if (fail)
            throw std::runtime_error("no peer");
    }
    QStringList titles() const
    {
        QStringList out;
        for (const Note &n : pushed)
            out.append(n.title);
        return out;
    }
};

// Member order matters: vault and push are built before repo, which is constructed from both.
struct MovingFixture
{
    VaultFixture vault;
    RecordingPush push;
    MovingRepository repo{*vault.db, &push};

    // Stores a note through the database directly, around the repository and its push target. It
    // returns the shared pointer, which tests keep editing later.
    NotePtr put(Note n)
    {
        auto p = std::make_shared<Note>(std::move(n));
        vault.db->putNote(p);
        return p;
    }
    NotePtr root(const QString &kind, qint64 number, const QString &room = QString())
    {
        return put(MovingPackage::createRoot(number, kind, room));
    }
    // Every nest made here gets number 1; the name given becomes its title.
    NotePtr nest(const NotePtr &parent, const QString &name, const QString &kind = QStringLiteral("bag"))
    {
        return put(MovingPackage::createNest(name, kind, *parent, 1));
    }
    // Maps a result list to path labels so query results can be compared as plain strings, in
    // order.
    QStringList paths(const QList<MovingPackage> &list) const
    {
        QStringList out;
        for (const auto &p : list)
            out.append(p.pathIndex());
        return out;
    }
};

// Parses a JSON array of objects into the list importPiBoxes takes; as_array and as_object throw
// if the text has another shape.
QList<boost::json::object> boxes(const char *json)
{
    QList<boost::json::object> out;
    const boost::json::value parsed = boost::json::parse(json);
    for (const auto &v : parsed.as_array())
        out.append(v.as_object());
    return out;
}

QStringList fieldKeys(const Note &n)
{
    QStringList keys;
    for (const auto &[k, v] : n.fields)
        keys.append(k);
    return keys;
}

} // namespace

class TestMovingRepository : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The expected result is the smallest positive number that no live root of that kind uses.
    // Bins 1, 2 and 4 give 3, and a tombstoned 2 is free again. The kind argument matches
    // regardless of case, and zero or negative numbers take no slot.
    void nextFreeNumber_data()
    {
        QTest::addColumn<QStringList>("roots"); // kind:number, "~" marks a tombstone
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("next");
        QTest::newRow("gap") << QStringList{"bin:1", "bin:2", "bin:4"} << "bin" << qint64(3);
        QTest::newRow("no bins") << QStringList{"tote:1"} << "bin" << qint64(1);
        QTest::newRow("tombstone frees") << QStringList{"bin:1", "~bin:2", "bin:3"} << "bin" << qint64(2);
        QTest::newRow("capital kind") << QStringList{"bin:1", "bin:2"} << "BIN" << qint64(3);
        QTest::newRow("unordered") << QStringList{"bin:3", "bin:1", "bin:2"} << "bin" << qint64(4);
        QTest::newRow("zero and negative ignored") << QStringList{"bin:0", "bin:-1"} << "bin" << qint64(1);
    }
    void nextFreeNumber()
    {
        QFETCH(QStringList, roots);
        QFETCH(QString, kind);
        QFETCH(qint64, next);
        MovingFixture f;
        // The ~ prefix is stripped before splitting on ':'. The tombstone flag is then set and the
        // note stored again, so the database sees it.
        for (QString r : roots) {
            const bool dead = r.startsWith(u'~');
            if (dead)
                r.remove(0, 1);
            auto n = f.root(r.section(u':', 0, 0), r.section(u':', 1).toLongLong());
            n->tombstone = dead;
            f.vault.db->putNote(n);
        }
        QCOMPARE(f.repo.nextFreeNumber(kind), next);
    }

    // A nest with kind bin and number 1 leaves 1 free, so only roots count. The root's fields are
    // then edited through the shared pointer without storing again, and the next call already sees
    // BIN 1 and moves to 2.
    void nextFreeNumberCountsOnlyRoots()
    {
        MovingFixture f;
        auto bin = f.root("bin", 2);
        // A nest with kind word "bin" and number 1 does not take Bin1's place.
        auto inner = f.put(MovingPackage::createNest("x", "bin", *bin, 1));
        QCOMPARE(f.repo.nextFreeNumber("bin"), 1);
        // Upper-case stored kinds count too.
        bin->fields.set("package_kind", "BIN");
        bin->fields.set("number", "1");
        QCOMPARE(f.repo.nextFreeNumber("bin"), 2);
    }

    // The vault holds live and tombstoned roots and nests, a plain note whose body happens to say
    // Bin1, and a root with number 0. allRoots puts Bin2 before Bin10, while childrenOf lists only
    // direct children and puts Bin2-Bag10 before Bin2-Bag2.
    void queriesAndOrder()
    {
        MovingFixture f;
        auto tote2 = f.root("tote", 2);
        auto bin10 = f.root("bin", 10);
        auto bin2 = f.root("bin", 2);
        auto dead = f.root("bin", 1);
        dead->tombstone = true;
        f.vault.db->putNote(dead);
        f.put(Note::create("plain note", "Bin1"));
        // With number 0 and no title, this root's path is the capitalised kind alone, Misc.
        auto misc = f.root("Misc", 0);
        auto bag10 = f.put(MovingPackage::createNest("Bag10", "bag", *bin2, 1));
        auto bag2 = f.put(MovingPackage::createNest("Bag2", "bag", *bin2, 2));
        auto deadNest = f.put(MovingPackage::createNest("Bag1", "bag", *bin2, 3));
        deadNest->tombstone = true;
        f.vault.db->putNote(deadNest);
        auto pouch = f.put(MovingPackage::createNest("Pouch1", "pouch", *bag2, 1));

        QCOMPARE(f.paths(f.repo.allRoots()), (QStringList{"Bin2", "Bin10", "Misc", "Tote2"}));
        QCOMPARE(f.paths(f.repo.childrenOf(bin2->uuid)), (QStringList{"Bin2-Bag10", "Bin2-Bag2"}));
        QCOMPARE(f.paths(f.repo.childrenOf(bag2->uuid)), (QStringList{"Bin2-Bag2-Pouch1"}));
        // Counts take only live vessels. Without the tombstoned Bin1 and Bag1, four roots and
        // three nests (Bag10, Bag2, Pouch1) remain.
        QCOMPARE(f.repo.rootCount(), 4);
        QCOMPARE(f.repo.nestCount(), 3);

        QVERIFY(f.repo.byUuid(bin10->uuid));
        QCOMPARE(f.repo.byUuid(pouch->uuid)->notePtr().get(), pouch.get());
        QVERIFY(!f.repo.byUuid(dead->uuid));
        QVERIFY(!f.repo.byUuid("nope"));
        // This relies on allNotes keeping insertion order, where index 4 is the plain note. byUuid
        // returns nothing for a note that is neither package nor nest.
        QVERIFY(!f.repo.byUuid(f.vault.db->allNotes().at(4)->uuid)); // the plain note
        Q_UNUSED(tote2);
        Q_UNUSED(misc);
        Q_UNUSED(bag10);
    }

    // Queries are trimmed and matched regardless of case against text such as the room, the label
    // and the items. A blank query finds nothing, and results keep vault order. Tombstoned vessels
    // and plain notes are never returned, even when their text matches.
    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("spaces only") << "   " << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("room only") << "  GARAGE " << QStringList{"Tote1"};
        QTest::newRow("item text") << "kettle" << QStringList{"Bin1", "Bin1-Cables"};
        QTest::newRow("path, vault order") << "bin1" << QStringList{"Bin1", "Bin1-Cables"};
        QTest::newRow("title") << "cables" << QStringList{"Bin1-Cables"};
        QTest::newRow("tombstoned never") << "secret" << QStringList{};
        QTest::newRow("plain notes never") << "ordinary" << QStringList{};
    }
    // The plain note's title, ordinary, and its body, kettle garage, overlap the vessel queries,
    // so those rows show that plain notes are filtered out rather than just unmatched.
    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, found);
        MovingFixture f;
        auto bin = f.root("bin", 1);
        bin->body = "Kettle\nmugs";
        f.vault.db->putNote(bin);
        f.root("tote", 1, "Garage");
        auto cables = f.nest(bin, "Cables");
        cables->body = "kettle cord";
        f.vault.db->putNote(cables);
        auto gone = f.root("bin", 2);
        gone->body = "secret";
        gone->tombstone = true;
        f.vault.db->putNote(gone);
        f.put(Note::create("ordinary", "kettle garage"));
        QCOMPARE(f.paths(f.repo.search(query)), found);
    }

    // createRoot without a number takes the next free one, so Bin2 follows the existing Bin1,
    // while an explicit 9 is used as given. Each call stores once, raising one revision signal,
    // and pushes once.
    void createRootAndAddNest()
    {
        MovingFixture f;
        f.root("bin", 1);
        QSignalSpy revisions(f.vault.db.get(), &TallowickDatabase::revisionChanged);
        const MovingPackage bin2 = f.repo.createRoot("Bin", std::nullopt, "Hall");
        QCOMPARE(bin2.pathIndex(), QStringLiteral("Bin2"));
        QCOMPARE(bin2.room(), QStringLiteral("Hall"));
        const MovingPackage tote9 = f.repo.createRoot("tote", 9);
        QCOMPARE(tote9.title(), QStringLiteral("Tote9"));
        QCOMPARE(revisions.size(), 2);
        QCOMPARE(f.push.titles(), (QStringList{"Bin2", "Tote9"}));

        // The nest number is the parent's child count + 1, whatever kinds.
        f.repo.addNest("ziplock", bin2.uuid());
        f.repo.addNest("box", bin2.uuid(), "Books");
        // The kind is lower-cased for storage and the title is built from it, so Bag becomes bag
        // with title Bag3 and path Bin2-Bag3.
        const MovingPackage third = f.repo.addNest("Bag", bin2.uuid());
        QCOMPARE(third.number(), 3);
        QCOMPARE(third.title(), QStringLiteral("Bag3"));
        QCOMPARE(third.pathIndex(), QStringLiteral("Bin2-Bag3"));
        QCOMPARE(third.packageKind(), QStringLiteral("bag"));

        // Stored for real: a reopened vault has them.
        f.vault.reopen();
        MovingRepository again(*f.vault.db);
        QCOMPARE(f.paths(again.childrenOf(bin2.uuid())),
                 (QStringList{"Bin2-Bag3", "Bin2-Books", "Bin2-Ziplock1"}));
    }

    // An unknown parent uuid throws MovingError with this exact message before any note is stored
    // or pushed.
    void addNestUnknownParent()
    {
        MovingFixture f;
        QSignalSpy revisions(f.vault.db.get(), &TallowickDatabase::revisionChanged);
        try {
            f.repo.addNest("bag", "missing");
            QFAIL("a missing parent must fail");
        } catch (const MovingError &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("parent package not found"));
        }
        QCOMPARE(revisions.size(), 0);
        QCOMPARE(f.vault.db->noteCount(), 0);
        QVERIFY(f.push.pushed.isEmpty());
    }

    // Each item operation reads the body as items, with bullets and blank lines stripped, edits
    // the list, and writes it back joined by newlines. addItem and updateItem trim the text.
    // setItems stores the list as given, so ' raw ' and the empty item survive. Seven calls each
    // changed the note, moveItem(1, 1) included, which the version and push count confirm.
    void itemWrites()
    {
        MovingFixture f;
        auto bin = f.root("bin", 1);
        bin->body = "- cups\n\n* plates";
        f.vault.db->putNote(bin);
        const qint64 version = bin->version;
        const QString id = bin->uuid;

        f.repo.addItem(id, "  forks ");
        QCOMPARE(bin->body, QStringLiteral("cups\nplates\nforks"));
        f.repo.updateItem(id, 1, " bowls ");
        QCOMPARE(bin->body, QStringLiteral("cups\nbowls\nforks"));
        // Moving index 0 to 2 in cups, bowls, forks yields bowls, forks, cups.
        f.repo.moveItem(id, 0, 2);
        QCOMPARE(bin->body, QStringLiteral("bowls\nforks\ncups"));
        f.repo.moveItem(id, 1, 1);
        // Blank text removes item 0 instead of storing an empty line.
        f.repo.updateItem(id, 0, "   ");
        QCOMPARE(bin->body, QStringLiteral("forks\ncups"));
        f.repo.removeItem(id, 1);
        QCOMPARE(bin->body, QStringLiteral("forks"));
        f.repo.setItems(id, {" raw ", ""});
        QCOMPARE(bin->body, QStringLiteral(" raw \n"));
        QCOMPARE(bin->version, version + 7);
        QCOMPARE(f.push.pushed.size(), 7);
        QVERIFY(f.push.pushed.last().dirty);

        f.vault.reopen();
        QCOMPARE(f.vault.db->noteByUuid(id)->body, QStringLiteral(" raw \n"));
    }

    void ignoredItemWrites_data()
    {
        QTest::addColumn<int>("op");
        QTest::newRow("add blank") << 0;
        QTest::newRow("update below range") << 1;
        QTest::newRow("update past end") << 2;
        QTest::newRow("remove past end") << 3;
        QTest::newRow("move from out of range") << 4;
        QTest::newRow("move to out of range") << 5;
        QTest::newRow("unknown uuid") << 6;
    }
    // Every op here is a no-op. It may add blank text, use an index outside 0 to 1 for the
    // two-item body, or write to an unknown uuid, where softDeletePackage reports 0. The note must
    // equal its copy, with no revision signal and no push.
    void ignoredItemWrites()
    {
        QFETCH(int, op);
        MovingFixture f;
        auto bin = f.root("bin", 1);
        bin->body = "a\nb";
        f.vault.db->putNote(bin);
        // A full copy of the note, taken after setup, is the baseline for proving nothing changed.
        const Note before = *bin;
        QSignalSpy revisions(f.vault.db.get(), &TallowickDatabase::revisionChanged);
        const QString id = bin->uuid;
        switch (op) {
        case 0:
            f.repo.addItem(id, " \t ");
            break;
        case 1:
            f.repo.updateItem(id, -1, "x");
            break;
        case 2:
            f.repo.updateItem(id, 2, "x");
            break;
        case 3:
            f.repo.removeItem(id, 2);
            break;
        case 4:
            f.repo.moveItem(id, 2, 0);
            break;
        case 5:
            f.repo.moveItem(id, 0, -1);
            break;
        case 6:
            f.repo.addItem("nope", "x");
            f.repo.seal("nope");
            f.repo.unseal("nope");
            f.repo.updateMeta("nope", "P", "r", "t");
            f.repo.setItems("nope", {"x"});
            QCOMPARE(f.repo.softDeletePackage("nope"), 0);
            break;
        }
        QCOMPARE(*bin, before);
        QCOMPARE(revisions.size(), 0);
        QVERIFY(f.push.pushed.isEmpty());
    }

    // seal and unseal each store and push, so version rises by two. The first push carried status
    // packed, and unseal writes open back.
    void sealAndUnseal()
    {
        MovingFixture f;
        auto bin = f.root("bin", 1);
        const qint64 version = bin->version;
        f.repo.seal(bin->uuid);
        QCOMPARE(f.repo.byUuid(bin->uuid)->status(), QStringLiteral("packed"));
        f.repo.unseal(bin->uuid);
        QCOMPARE(bin->fields.value("status"), QStringLiteral("open"));
        QCOMPARE(bin->version, version + 2);
        QCOMPARE(f.push.pushed.size(), 2);
        QCOMPARE(f.push.pushed.at(0).fields.value("status"), QStringLiteral("packed"));
    }

    // The first argument is trimmed and stored as path_index, and a path like Bin3-Cables leaves
    // Cables as the title. Room, tag, batch and kind are trimmed too, and kind is lower-cased.
    void updateMeta()
    {
        MovingFixture f;
        auto bin = f.root("bin", 3, "Old room");
        auto bag = f.nest(bin, "Bag1");
        f.repo.updateMeta(bin->uuid, " Bin3-Cables ", " Kitchen ", " fragile ",
                          {QStringLiteral(" b1 "), QStringLiteral(" TOTE ")});
        QCOMPARE(bin->title, QStringLiteral("Cables"));
        QCOMPARE(bin->fields.value("path_index"), QStringLiteral("Bin3-Cables"));
        QCOMPARE(bin->fields.value("room"), QStringLiteral("Kitchen"));
        QCOMPARE(bin->fields.value("tag"), QStringLiteral("fragile"));
        QCOMPARE(bin->fields.value("batch"), QStringLiteral("b1"));
        QCOMPARE(bin->fields.value("package_kind"), QStringLiteral("tote"));
        // The vessels inside keep their stored paths.
        QCOMPARE(bag->fields.value("path_index"), QStringLiteral("Bin3-Bag1"));

        const qint64 version = bin->version;
        // A blank title keeps title and path, and an empty room clears it. The tag key stays
        // present, nullopt leaves batch as it was, and a blank kind keeps tote. This still counts
        // as one write.
        f.repo.updateMeta(bin->uuid, "   ", "", "", {std::nullopt, QStringLiteral("  ")});
        QCOMPARE(bin->title, QStringLiteral("Cables"));
        QCOMPARE(bin->fields.value("path_index"), QStringLiteral("Bin3-Cables"));
        QCOMPARE(bin->fields.value("room"), QString());
        QVERIFY(bin->fields.contains("tag"));
        QCOMPARE(bin->fields.value("batch"), QStringLiteral("b1"));
        QCOMPARE(bin->fields.value("package_kind"), QStringLiteral("tote"));
        QCOMPARE(bin->version, version + 1);

        // Three calls made three pushes; this one passes no optional pair and sets the title to
        // Garage.
        f.repo.updateMeta(bin->uuid, "Garage", "", "");
        QCOMPARE(bin->title, QStringLiteral("Garage"));
        QCOMPARE(f.push.pushed.size(), 3);
    }

    // Deleting a root tombstones it and every vessel below it and returns the count, four here.
    // Each note is stored and pushed with tombstone and dirty set. The push order Bag1, Pouch,
    // Bag2, Bin1 has children before their holder. Bin2 is untouched.
    void softDeletePackage()
    {
        MovingFixture f;
        auto bin = f.root("bin", 1);
        auto bag1 = f.nest(bin, "Bag1");
        auto bag2 = f.nest(bin, "Bag2");
        auto pouch = f.nest(bag2, "Pouch");
        auto other = f.root("bin", 2);
        QSignalSpy revisions(f.vault.db.get(), &TallowickDatabase::revisionChanged);
        QCOMPARE(f.repo.softDeletePackage(bin->uuid), 4);
        // One store and one push per note, everything inside before its holder.
        QCOMPARE(revisions.size(), 4);
        QCOMPARE(f.push.titles(), (QStringList{"Bag1", "Pouch", "Bag2", "Bin1"}));
        for (const Note &n : f.push.pushed)
            QVERIFY(n.tombstone && n.dirty);
        QVERIFY(!other->tombstone);
        QCOMPARE(f.repo.rootCount(), 1);
        QCOMPARE(f.repo.nestCount(), 0);

        // Again: already gone, nothing changes.
        QCOMPARE(f.repo.softDeletePackage(bin->uuid), 0);
        QCOMPARE(revisions.size(), 4);

        // After reopening, the tombstones are read back from disk rather than from the notes held
        // in memory.
        f.vault.reopen();
        for (const NotePtr &n : {bin, bag1, bag2, pouch})
            QVERIFY(f.vault.db->noteByUuid(n->uuid)->tombstone);
    }

    // Parent links that loop must not make the walk repeat or fail. a and b point at each other
    // and self points at itself, yet each note is tombstoned once, giving counts of 2 and 1.
    void softDeleteParentCycle()
    {
        MovingFixture f;
        auto a = f.root("bin", 1);
        auto b = f.nest(a, "B");
        // Links from another device that close a circle, and a self-parent.
        a->parentNoteId = b->uuid;
        a->setNoteKind(NoteKind::Nest);
        f.vault.db->putNote(a);
        auto self = f.root("bin", 2);
        self->parentNoteId = self->uuid;
        f.vault.db->putNote(self);

        QCOMPARE(f.repo.softDeletePackage(a->uuid), 2);
        QVERIFY(a->tombstone && b->tombstone);
        QCOMPARE(f.repo.softDeletePackage(self->uuid), 1);
        QVERIFY(self->tombstone);
    }

    // On an empty vault, seedTwelve creates 24 roots, pushing from Bin1 through Tote12; a second
    // run creates 0. With bins 1 to 12 and Tote5 already present, it creates only 11 roots,
    // leaving 24 in total.
    void seedTwelve()
    {
        MovingFixture f;
        QCOMPARE(f.repo.seedTwelve(), 24);
        QCOMPARE(f.paths(f.repo.allRoots()).mid(0, 3), (QStringList{"Bin1", "Bin2", "Bin3"}));
        QCOMPARE(f.push.pushed.first().title, QStringLiteral("Bin1"));
        QCOMPARE(f.push.pushed.last().title, QStringLiteral("Tote12"));
        QCOMPARE(f.repo.seedTwelve(), 0);

        MovingFixture g;
        for (int i = 1; i <= 12; ++i)
            g.root("bin", i);
        g.root("tote", 5);
        QCOMPARE(g.repo.seedTwelve(), 11);
        QCOMPARE(g.repo.rootCount(), 24);
    }

    // The check compares stored field text, not parsed values: "07" is not "7" and "Bin" is not
    // "bin".
    void seedTwelveComparesStoredText()
    {
        MovingFixture f;
        auto padded = f.root("bin", 7);
        padded->fields.set("number", "07");
        auto capital = f.root("bin", 8);
        capital->fields.set("package_kind", "Bin");
        // Neither counts as Bin7/Bin8, so both are created again.
        QCOMPARE(f.repo.seedTwelve(), 24);
    }

    // With the push target throwing, createRoot and addItem still return, and the body is stored.
    // Both pushes were attempted, and the body reads back as lamp after reopen.
    void failingPushNeverFailsTheWrite()
    {
        MovingFixture f;
        f.push.fail = true;
        const MovingPackage bin = f.repo.createRoot("bin");
        f.repo.addItem(bin.uuid(), "lamp");
        QCOMPARE(f.push.pushed.size(), 2);
        f.vault.reopen();
        QCOMPARE(f.vault.db->noteByUuid(bin.uuid())->body, QStringLiteral("lamp"));
    }

    // The repository works with no push target. A write stamps origin local when the origin is
    // empty, but a non-empty origin is kept.
    void writesWithoutPushTargetAndOrigin()
    {
        VaultFixture v;
        MovingRepository repo(*v.db);
        const MovingPackage bin = repo.createRoot("bin");
        QCOMPARE(bin.note().origin, std::optional<QString>("local"));
        // A vessel whose origin was lost is stamped as a local write.
        bin.note().origin = QString();
        repo.addItem(bin.uuid(), "x");
        QCOMPARE(bin.note().origin, std::optional<QString>("local"));
        // An imported vessel keeps saying where it came from.
        repo.importPiBoxes(boxes(R"([{"id":"7"}])"));
        const MovingPackage imported = repo.search("misc0").first();
        repo.addItem(imported.uuid(), "y");
        QCOMPARE(imported.note().origin, std::optional<QString>("import:pi4b"));
    }

    // Items keep trimmed strings and the text field of objects, numbers included. Empty strings,
    // bare numbers and objects without a usable text are dropped, so 5 vanishes while {text: 12}
    // becomes 12. Number 04 is stored as 4, batch and tier as text, a null tag as empty, and the
    // box id as pi_id.
    void importMapping()
    {
        MovingFixture f;
        const int created = f.repo.importPiBoxes(boxes(R"([{
            "id": 17, "kind": "TOTE", "number": "04", "title": "Tote4", "room": "Den", "batch": 2,
            "tag": null, "tier": 1, "status": "packed",
            "items": [" mugs ", "", 5, {"text": " jars "}, {"text": null}, {"name": "x"}, {"text": 12}],
            "photos": ["a.jpg", "", null, 3],
            "nested": [{"uuid": "u-1", "package_kind": "Tote", "path_index": "", "number": 3.0},
                       7, {"id": "n2", "nested": "not a list"}]
        }])"));
        // Three notes: the box and its two nested objects. The bare 7 in the nested list is not an
        // object and makes nothing.
        QCOMPARE(created, 3);
        const auto roots = f.repo.allRoots();
        QCOMPARE(roots.size(), 1);
        const Note &tote = roots.first().note();
        QCOMPARE(tote.title, QStringLiteral("Tote4"));
        QCOMPARE(tote.body, QStringLiteral("mugs\njars\n12"));
        QCOMPARE(tote.noteKind(), NoteKind::Package);
        QCOMPARE(tote.color, QStringLiteral("#1F6FEB22"));
        QCOMPARE(tote.origin, std::optional<QString>("import:pi4b"));
        // The field order follows the root layout, with batch after room and pi_id last.
        QCOMPARE(fieldKeys(tote), (QStringList{"package_kind", "number", "path_index", "room", "batch", "tag",
                                               "tier", "status", "photos", "pi_id"}));
        QCOMPARE(tote.fields.value("package_kind"), QStringLiteral("tote"));
        QCOMPARE(tote.fields.value("number"), QStringLiteral("4"));
        QCOMPARE(tote.fields.value("path_index"), QStringLiteral("Tote4"));
        QCOMPARE(tote.fields.value("room"), QStringLiteral("Den"));
        QCOMPARE(tote.fields.value("batch"), QStringLiteral("2"));
        QCOMPARE(tote.fields.value("tag"), QString());
        QCOMPARE(tote.fields.value("tier"), QStringLiteral("1"));
        QCOMPARE(tote.fields.value("status"), QStringLiteral("packed"));
        // Photos are stored as JSON array text: the empty string and null are dropped and 3
        // becomes "3".
        QCOMPARE(tote.fields.value("photos"), QStringLiteral("[\"a.jpg\",\"3\"]"));
        QCOMPARE(tote.fields.value("pi_id"), QStringLiteral("17"));

        const auto children = f.repo.childrenOf(tote.uuid);
        QCOMPARE(children.size(), 2);
        // Sorted by path: "" comes before "misc0".
        const Note &first = children.at(0).note();
        // This entry gave an empty path_index and has an empty title. It takes pi_id from its uuid
        // key and its kind from package_kind, lower-cased.
        QCOMPARE(first.title, QString());
        QCOMPARE(first.noteKind(), NoteKind::Nest);
        QCOMPARE(first.parentNoteId, std::optional<QString>(tote.uuid));
        QCOMPARE(first.color, QStringLiteral("#3FB95022"));
        QCOMPARE(first.fields.value("package_kind"), QStringLiteral("tote"));
        // The JSON number 3.0 is stored as 0, while the root's 04 became 4.
        QCOMPARE(first.fields.value("number"), QStringLiteral("0"));
        QCOMPARE(first.fields.value("pi_id"), QStringLiteral("u-1"));
        QCOMPARE(first.fields.value("tier"), QStringLiteral("2"));
        QCOMPARE(first.fields.value("status"), QStringLiteral("open"));
        QCOMPARE(first.fields.value("photos"), QStringLiteral("[]"));
        const Note &second = children.at(1).note();
        // An entry with neither kind nor title gets the title misc0, and a nested value that is
        // not a list adds no children.
        QCOMPARE(second.title, QStringLiteral("misc0"));
        QCOMPARE(second.fields.value("pi_id"), QStringLiteral("n2"));
        // Stored parent first, then what it holds.
        QCOMPARE(f.push.pushed.size(), 3);
        QCOMPARE(f.push.pushed.first().uuid, tote.uuid);
    }

    // A second import with the same ids leaves existing notes as they were, keeping item a rather
    // than changed. It creates only the new entries: the Pouch under the existing bag and Box2
    // under the bin. It returns 2 and pushes just those two.
    void importTwice()
    {
        MovingFixture f;
        QCOMPARE(f.repo.importPiBoxes(boxes(R"([{"id":"b1","kind":"bin","number":1,"items":["a"],
            "nested":[{"id":"n1","kind":"bag","title":"Bin1-Bag1"}]}])")),
                 2);
        const QString binUuid = f.repo.allRoots().first().uuid();
        // The log is cleared so the later check sees only the second import's pushes.
        f.push.pushed.clear();
        // Changed on the service and grown a new nested box, deep inside.
        QCOMPARE(f.repo.importPiBoxes(boxes(R"([{"id":"b1","kind":"bin","number":1,"items":["changed"],
            "nested":[{"id":"n1","kind":"bag","title":"Bin1-Bag1","nested":[{"id":"p1","title":"Pouch"}]},
                      {"id":"n2","kind":"box","title":"Bin1-Box2"}]}])")),
                 2);
        QCOMPARE(f.repo.rootCount(), 1);
        QCOMPARE(f.repo.allRoots().first().items(), QStringList{"a"});
        QCOMPARE(f.paths(f.repo.childrenOf(binUuid)), (QStringList{"Bin1-Bag1", "Bin1-Box2"}));
        const QString bagUuid = f.repo.childrenOf(binUuid).first().uuid();
        QCOMPARE(f.paths(f.repo.childrenOf(bagUuid)), QStringList{"Pouch"});
        QCOMPARE(f.push.titles(), (QStringList{"Pouch", "Bin1-Box2"}));
    }

    // A tombstoned vessel does not count as already imported, so the same id creates a new root,
    // and the live root count stays at 1.
    void importAfterDeleteCreatesAgain()
    {
        MovingFixture f;
        f.repo.importPiBoxes(boxes(R"([{"id":"b1"}])"));
        f.repo.softDeletePackage(f.repo.allRoots().first().uuid());
        QCOMPARE(f.repo.importPiBoxes(boxes(R"([{"id":"b1"}])")), 1);
        QCOMPARE(f.repo.rootCount(), 1);
    }

    // Boxes without an id are not matched against earlier imports, so each import creates a new
    // root. Both take kind misc and title misc0 and carry no pi_id field.
    void importAnonymousBoxTwice()
    {
        MovingFixture f;
        QCOMPARE(f.repo.importPiBoxes(boxes(R"([{}])")), 1);
        QCOMPARE(f.repo.importPiBoxes(boxes(R"([{"nested":[]}])")), 1);
        const auto roots = f.repo.allRoots();
        QCOMPARE(roots.size(), 2);
        for (const auto &r : roots) {
            QCOMPARE(r.note().title, QStringLiteral("misc0"));
            QCOMPARE(r.note().noteKind(), NoteKind::Package);
            QCOMPARE(r.packageKind(), QStringLiteral("misc"));
            QVERIFY(!r.note().fields.contains("pi_id"));
        }
    }

    // Settings and identity services are initialised and overridden before the repository is read.
    // The provider returns the same instance on each read, pushes through the registry's sync
    // service, and writes into the registry's vault.
    void providerUsesRegistryVault()
    {
        VaultFixture v;
        ServiceRegistry registry(*v.db);
        auto settings = std::make_shared<SettingsService>(v.db->prefs());
        settings->init();
        registry.override(settingsServiceProvider, settings);
        auto identity = std::make_shared<IdentityService>(v.db->prefs());
        identity->init(QStringLiteral("Test"), QStringLiteral("desktop"));
        registry.override(identityServiceProvider, identity);
        MovingRepository &repo = registry.read(movingRepositoryProvider);
        QCOMPARE(&registry.read(movingRepositoryProvider), &repo);
        // The registry's repository pushes through the registry's sync service.
        QCOMPARE(repo.sync(), static_cast<NotePushTarget *>(&registry.read(syncServiceProvider)));
        repo.createRoot("bin");
        QCOMPARE(v.db->noteCount(), 1);
    }
};

// Runs the slots without creating an application object, since none of them needs an event loop.
QTEST_APPLESS_MAIN(TestMovingRepository)
#include "tst_movingrepository.moc"
