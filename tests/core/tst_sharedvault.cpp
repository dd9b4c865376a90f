// Two vault objects on one store file stand for two processes of the program
// (the main window and a sticky window): each has its own memory, and only
// the store connects them.

#include "database/noterepository.h"
#include "database/sprintrepository.h"
#include "database/tallowickdatabase.h"
#include "moving/movingpackage.h"
#include "moving/movingrepository.h"
#include "store/prefsstore.h"
#include "store/storeerror.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <functional>

using namespace tallowick;

namespace {

// Process bundles one TallowickDatabase opened on a directory with the three repositories built
// over it. Member order matters because each repository takes *db in its initializer, so db must
// be declared and built first. Tests open two or more Process objects on one temporary directory,
// interleave writes between them, then open a fresh Process to read what reached the store.
// LockHolder holds SQLite's write lock on a separate raw connection so that writes fail, and
// titlesOf lists note titles for comparing what two processes hold in memory.
struct Process
{
    std::unique_ptr<TallowickDatabase> db;
    std::unique_ptr<NoteRepository> notes;
    std::unique_ptr<MovingRepository> moving;
    std::unique_ptr<SprintRepository> sprints;

    explicit Process(const QString &dir)
        : db(TallowickDatabase::open(dir))
        , notes(std::make_unique<NoteRepository>(*db))
        , moving(std::make_unique<MovingRepository>(*db))
        , sprints(std::make_unique<SprintRepository>(*db))
    {}
};

// A connection of its own that takes the store's write lock, as another
// process in the middle of a long write would.
class LockHolder
{
public:
    // BEGIN IMMEDIATE takes SQLite's write lock at once, so writes from the vault's connections on
    // the same file fail as busy until release commits.
    explicit LockHolder(const QString &path)
    {
        sqlite3_open(path.toUtf8().constData(), &m_db);
        sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    }
    // Releasing in the destructor ties the lock to its scope, which several tests close with a
    // block before writing again.
    ~LockHolder() { release(); }
    void release()
    {
        // release can run twice, from an explicit call and then from the destructor; the null
        // check makes the second call do nothing.
        if (!m_db)
            return;
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
        m_db = nullptr;
    }

private:
    sqlite3 *m_db = nullptr;
};

QStringList titlesOf(const TallowickDatabase &db)
{
    QStringList out;
    for (const auto &n : db.allNotes())
        out.append(n->title);
    return out;
}

} // namespace

class TestSharedVault : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void idsComeFromTheStoredCounter()
    {
        QTemporaryDir dir;
        Process a(dir.path());
        Process b(dir.path());
        QSet<qint64> ids;
        for (int i = 0; i < 20; ++i) {
            // Writes alternate between the two processes; the ids stay distinct only because each
            // upsert draws from the counter in the store rather than from its own memory.
            Process &p = i % 2 ? b : a;
            auto note = std::make_shared<Note>(Note::create(QStringLiteral("n%1").arg(i), QString()));
            p.notes->upsert(note);
            ids.insert(note->id);
        }
        QCOMPARE(ids.size(), 20);
        // nextId reports each process's own view, updated at its own writes: a last wrote the note
        // before b's final one, so it lags b by one.
        QCOMPARE(a.db->nextId(), 20);
        QCOMPARE(b.db->nextId(), 21);
        // An id from elsewhere keeps its value and does not move the counter.
        auto foreign = std::make_shared<Note>(Note::create(QStringLiteral("from a peer"), QString()));
        foreign->id = 500;
        a.db->putNote(foreign);
        QCOMPARE(foreign->id, 500);
        // A fresh process reads the stored counter, 21, unmoved by the foreign id 500, and counts
        // the twenty notes plus the foreign one.
        Process c(dir.path());
        QCOMPARE(c.db->nextId(), 21);
        QCOMPARE(c.db->noteCount(), 21);
    }

    void readModifyWriteUsesTheStoredRecord_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("moving items") << "moving";
        QTest::newRow("sprint items") << "sprint";
        QTest::newRow("nests") << "nest";
        QTest::newRow("pin beside an item") << "pin";
    }

    void readModifyWriteUsesTheStoredRecord()
    {
        QFETCH(QString, operation);
        QTemporaryDir dir;
        Process a(dir.path());
        // The bin and the sprint both exist before b opens, so b starts with them in memory.
        const QString bin = a.moving->createRoot(QStringLiteral("bin")).uuid();
        const QString sprint = a.sprints->create(QStringLiteral("Focus"))->uuid;
        Process b(dir.path());
        // Each process only ever looks at its own memory between the writes:
        // neither takes in the other's change until it writes.
        for (int i = 0; i < 10; ++i) {
            Process &p = i % 2 ? b : a;
            const QString label = QStringLiteral("%1-%2").arg(i % 2 ? 'b' : 'a').arg(i);
            if (operation == QLatin1String("moving")) {
                // Each call works from a process whose memory lacks the item the other process
                // just added; all ten items survive only if the write starts from the stored
                // record.
                p.moving->addItem(bin, label);
            } else if (operation == QLatin1String("sprint")) {
                p.sprints->addItem(sprint, label, {});
            } else if (operation == QLatin1String("nest")) {
                p.moving->addNest(QStringLiteral("bag"), bin, label);
            } else {
                // Odd steps pin or unpin (i = 1, 5 and 9 pin, 3 and 7 unpin), while even steps add
                // five items that the pin writes must not drop.
                if (i % 2)
                    p.notes->setPinned(bin, i % 4 == 1);
                else
                    p.moving->addItem(bin, label);
            }
        }
        Process fresh(dir.path());
        if (operation == QLatin1String("moving")) {
            QCOMPARE(fresh.moving->byUuid(bin)->items().size(), 10);
        } else if (operation == QLatin1String("sprint")) {
            const auto items = fresh.sprints->getByUuid(sprint)->items;
            QCOMPARE(items.size(), 10);
            for (qsizetype i = 0; i < items.size(); ++i)
                QCOMPARE(items[i].order, i);
        } else if (operation == QLatin1String("nest")) {
            const auto nests = fresh.moving->childrenOf(bin);
            QCOMPARE(nests.size(), 10);
            QSet<QString> paths;
            for (const auto &n : nests)
                paths.insert(n.pathIndex());
            QCOMPARE(paths.size(), 10); // each numbered after the ones before it
        } else {
            QCOMPARE(fresh.moving->byUuid(bin)->items().size(), 5);
            QCOMPARE(fresh.notes->getByUuid(bin)->isPinned, true); // the last pin call pinned
        }
        // Both processes end with what is stored.
        a.db->refresh();
        b.db->refresh();
        QCOMPARE(a.db->noteByUuid(bin)->body, fresh.db->noteByUuid(bin)->body);
        QCOMPARE(b.db->noteByUuid(bin)->body, fresh.db->noteByUuid(bin)->body);
    }

    void softDeleteReachesChildrenAddedElsewhere()
    {
        QTemporaryDir dir;
        Process a(dir.path());
        const QString bin = a.moving->createRoot(QStringLiteral("bin")).uuid();
        Process b(dir.path());
        const QString nest = b.moving->addNest(QStringLiteral("bag"), bin, QStringLiteral("cables")).uuid();
        // a never saw the nest that b added, yet its delete counts two records, the bin and the
        // nest, and the fresh view shows the nest tombstoned: the children are found in the store.
        QVERIFY(!a.db->noteByUuid(nest));
        QCOMPARE(a.moving->softDeletePackage(bin), 2);
        Process fresh(dir.path());
        QVERIFY(fresh.db->noteByUuid(nest)->tombstone);
    }

    void replacingAnotherProcesssTextKeepsAConflictCopy()
    {
        QTemporaryDir dir;
        Process a(dir.path());
        auto mine = std::make_shared<Note>(Note::create(QStringLiteral("Plan"), QStringLiteral("first")));
        a.notes->upsert(mine);
        Process b(dir.path());
        const NotePtr theirs = b.db->noteByUuid(mine->uuid);

        mine->body = QStringLiteral("written in a");
        a.notes->upsert(mine);
        // b still holds "first" and replaces the whole note.
        theirs->body = QStringLiteral("written in b");
        b.notes->upsert(theirs);

        Process fresh(dir.path());
        const NotePtr stored = fresh.db->noteByUuid(mine->uuid);
        // b's out-of-date write wins the note and gets a version above a's, while a's overwritten
        // text is kept in a separate note of kind "conflict" whose conflict_of field names the
        // original and whose id differs.
        QCOMPARE(stored->body, QStringLiteral("written in b"));
        QVERIFY(stored->version > mine->version); // newest everywhere
        NotePtr copy;
        for (const auto &n : fresh.db->allNotes())
            if (n->fields.value(QStringLiteral("conflict_of")) == mine->uuid)
                copy = n;
        QVERIFY(copy);
        QVERIFY(copy->body.endsWith(QStringLiteral("written in a")));
        QCOMPARE(copy->kind, QStringLiteral("conflict"));
        QCOMPARE(fresh.db->noteCount(), 2);
        QVERIFY(copy->id != stored->id);
    }

    void replacingWithoutATextChangeElsewhereMakesNoCopy()
    {
        QTemporaryDir dir;
        Process a(dir.path());
        auto note = std::make_shared<Note>(Note::create(QStringLiteral("Plan"), QStringLiteral("first")));
        a.notes->upsert(note);
        Process b(dir.path());
        const NotePtr theirs = b.db->noteByUuid(note->uuid);
        // Pinning changes no text, so b's out-of-date whole-note write replaces the text without
        // leaving a conflict copy.
        a.notes->setPinned(note->uuid, true); // a changes no text
        theirs->body = QStringLiteral("edited in b");
        b.notes->upsert(theirs);
        Process fresh(dir.path());
        QCOMPARE(fresh.db->noteCount(), 1);
        QCOMPARE(fresh.db->noteByUuid(note->uuid)->body, QStringLiteral("edited in b"));
    }

    void othersWritesArriveOnTheWatchTimer()
    {
        QTemporaryDir dir;
        Process a(dir.path());
        Process b(dir.path());
        // Only b's revisionChanged is counted, so each emission stands for a write b brought in
        // from the store.
        QSignalSpy revisions(b.db.get(), &TallowickDatabase::revisionChanged);
        auto note = std::make_shared<Note>(Note::create(QStringLiteral("from a"), QString()));
        a.notes->upsert(note);
        // Only b's watch timer can bring these in; the waits are generous so
        // a loaded machine does not fail what takes well under a second.
        QTRY_VERIFY_WITH_TIMEOUT(b.db->noteByUuid(note->uuid), 5000);
        QCOMPARE(revisions.size(), 1);

        // A change updates the live object b already hands out.
        const NotePtr held = b.db->noteByUuid(note->uuid);
        a.notes->update(note->uuid, [](Note &n) { n.title = QStringLiteral("renamed"); });
        // The shared object b handed out before the change takes the new title itself, so holders
        // need not look the note up again.
        QTRY_COMPARE_WITH_TIMEOUT(held->title, QStringLiteral("renamed"), 5000);

        auto folder = std::make_shared<Folder>(Folder::create(QStringLiteral("Inbox")));
        a.db->putFolder(folder);
        QTRY_COMPARE_WITH_TIMEOUT(b.db->allFolders().size(), 1, 5000);
        a.db->deleteFolder(folder->uuid);
        QTRY_COMPARE_WITH_TIMEOUT(b.db->allFolders().size(), 0, 5000);
        // Four emissions: the new note, the rename, the folder put and the folder delete.
        QCOMPARE(revisions.size(), 4);
        // Both processes end with the same titles in the same order.
        QCOMPARE(titlesOf(*b.db), titlesOf(*a.db));
    }

    void aFailedWriteIsStoredWithTheNextOne_data()
    {
        QTest::addColumn<bool>("deleteFolder");
        QTest::newRow("note put") << false;
        QTest::newRow("folder delete") << true;
    }

    void aFailedWriteIsStoredWithTheNextOne()
    {
        QFETCH(bool, deleteFolder);
        QTemporaryDir dir;
        Process a(dir.path());
        auto folder = std::make_shared<Folder>(Folder::create(QStringLiteral("Old")));
        a.db->putFolder(folder);
        const int revision = a.db->revision();
        auto lost = std::make_shared<Note>(Note::create(QStringLiteral("while locked"), QString()));
        {
            // prefs().path() is the store file, so the raw connection locks the same database the
            // vault writes to.
            LockHolder lock(a.db->prefs().path());
            QVERIFY_THROWS_EXCEPTION(StoreError,
                                     deleteFolder ? a.db->deleteFolder(folder->uuid) : a.notes->upsert(lost));
        }
        // The failed write leaves the revision where it was but counts one change as unsaved, and
        // memory already shows it: the folder gone or the note present.
        QCOMPARE(a.db->revision(), revision);
        QCOMPARE(a.db->unsavedCount(), 1);
        // Memory keeps the change.
        QCOMPARE(a.db->allFolders().isEmpty(), deleteFolder);
        QCOMPARE(bool(a.db->noteByUuid(lost->uuid)), !deleteFolder);

        auto next = std::make_shared<Note>(Note::create(QStringLiteral("after"), QString()));
        a.notes->upsert(next);
        // The next successful write stores the pending change together with its own, which empties
        // the unsaved count.
        QCOMPARE(a.db->unsavedCount(), 0);
        Process fresh(dir.path());
        QCOMPARE(fresh.db->allFolders().isEmpty(), deleteFolder);
        QCOMPARE(bool(fresh.db->noteByUuid(lost->uuid)), !deleteFolder);
        QVERIFY(fresh.db->noteByUuid(next->uuid));
        if (!deleteFolder)
            QVERIFY(fresh.db->noteByUuid(lost->uuid)->id != fresh.db->noteByUuid(next->uuid)->id);
    }

    void aChangeThatCannotGetTheStoreIsNotMade()
    {
        QTemporaryDir dir;
        Process a(dir.path());
        const QString bin = a.moving->createRoot(QStringLiteral("bin")).uuid();
        Process b(dir.path());
        b.moving->addItem(bin, QStringLiteral("lamp"));
        {
            LockHolder lock(a.db->prefs().path());
            // addItem works from the stored bin, so under the lock it fails as a whole: nothing is
            // left pending, unlike the plain put and delete in the previous case.
            QVERIFY_THROWS_EXCEPTION(StoreError, a.moving->addItem(bin, QStringLiteral("kettle")));
        }
        // The caller was told: nothing half-made stays behind, and the next
        // change starts from the stored bin.
        QVERIFY(!a.moving->byUuid(bin)->items().contains(QStringLiteral("kettle")));
        QCOMPARE(a.db->unsavedCount(), 0);
        a.moving->addItem(bin, QStringLiteral("rug"));
        Process fresh(dir.path());
        // lamp comes from b's earlier write, which a never loaded, and rug is a's own; kettle is
        // not kept.
        QCOMPARE(fresh.moving->byUuid(bin)->items(),
                 (QStringList{QStringLiteral("lamp"), QStringLiteral("rug")}));
    }

    void aBusyStoreFailsWithinTheBoundedWait()
    {
        QTemporaryDir dir;
        Process a(dir.path());
        LockHolder lock(a.db->prefs().path());
        QElapsedTimer timer;
        timer.start();
        auto note = std::make_shared<Note>(Note::create(QStringLiteral("x"), QString()));
        try {
            // The write waits up to the store's busy timeout, then fails with SQLite's own locked
            // message as the error text.
            a.db->putNote(note);
            QFAIL("the write went through a held lock");
        } catch (const StoreError &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("database is locked"));
        }
        // Generous bound: the point is that it does not wait without end.
        QVERIFY(timer.elapsed() < 10 * PrefsStore::kBusyTimeoutMs);
    }

    void storesWithoutChangeNumbersAreMigrated()
    {
        QTemporaryDir dir;
        // The file must carry the name the database opens in the directory; the test relies on
        // this file being found rather than a new store being made.
        const QString path = dir.filePath(QStringLiteral("tallowick.sqlite3"));
        {
            sqlite3 *raw = nullptr;
            QCOMPARE(sqlite3_open(path.toUtf8().constData(), &raw), SQLITE_OK);
            // The store is built by hand in the earlier layout, holding a counter of 8 and one
            // note with id 7, and is then opened by two processes.
            const char *sql =
                "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL CHECK (kind IN "
                "('text','int','bool')), value NOT NULL);"
                "CREATE TABLE vault_records (collection TEXT NOT NULL, uuid TEXT NOT NULL, seq INTEGER NOT "
                "NULL, "
                "json TEXT NOT NULL, PRIMARY KEY (collection, uuid));"
                "INSERT INTO prefs VALUES ('tallowick_nextId', 'int', 8);"
                "INSERT INTO vault_records VALUES ('notes', 'u-1', 1, "
                "'{\"id\":7,\"uuid\":\"u-1\",\"title\":\"kept\",\"body\":\"\"}');";
            QCOMPARE(sqlite3_exec(raw, sql, nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(raw);
        }
        Process a(dir.path());
        QCOMPARE(titlesOf(*a.db), QStringList{QStringLiteral("kept")});
        Process b(dir.path());
        auto note = std::make_shared<Note>(Note::create(QStringLiteral("new"), QString()));
        b.notes->upsert(note);
        // The first new note takes the migrated counter's value, 8.
        QCOMPARE(note->id, 8);
        // refresh returns true here, having brought in b's note.
        QVERIFY(a.db->refresh());
        QCOMPARE(titlesOf(*a.db), (QStringList{QStringLiteral("kept"), QStringLiteral("new")}));
    }
};

// The core application object from this main lets the watch timer and the QTRY waits run their
// event loop.
QTEST_GUILESS_MAIN(TestSharedVault)
#include "tst_sharedvault.moc"
