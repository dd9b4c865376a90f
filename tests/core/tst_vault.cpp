/*
 * Tests the vault database through VaultFixture, which supplies a store in a temporary directory
 * as `v.db` and can close and reopen it with `reopen()`. The tests cover id assignment, revision
 * counting, insertion order, persistence of every collection, rows that fail to decode, typed
 * preferences and refusal of a non-database file. Two helpers reach the store file through sqlite3
 * directly: one tampers with it and one runs the integrity check. The crash test starts this same
 * binary as a child. `main` sends it to `runWriter` when VAULT_WRITER_DIR is set, and the parent
 * kills it at random moments and then checks what survived.
 */
#include "database/tallowickdatabase.h"
#include "store/prefsstore.h"
#include "util/json.h"
#include "vaultfixture.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <sqlite3.h>

using namespace tallowick;

namespace {

// Returns a shared note because putNote writes the assigned id into the object it is given; tests
// read `n->id` back from the same pointer after the put.
NotePtr newNote(const QString &title)
{
    return std::make_shared<Note>(Note::create(title, QStringLiteral("body of ") + title));
}

// Writes straight into the store file, as outside tampering would.
void rawSql(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    // These Qt Test checks record a failure and return from this helper only, so the calling test
    // keeps running after the helper returns.
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    char *err = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    QVERIFY2(rc == SQLITE_OK, err);
    sqlite3_close(db);
}

QString integrityCheck(const QString &path)
{
    sqlite3 *db = nullptr;
    // Opened read-only so that checking the file cannot change it.
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
    QString out;
    // SQLite's integrity_check yields a single row "ok" for a sound file and otherwise rows
    // describing problems; only the first row is taken, so any problem gives something other than
    // "ok".
    if (sqlite3_step(st) == SQLITE_ROW)
        out = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// Flattens notes to their titles so QCOMPARE can check order and content in one comparison.
QStringList titles(const QList<NotePtr> &notes)
{
    QStringList out;
    for (const auto &n : notes)
        out.append(n->title);
    return out;
}

// Child mode of the crash test: put notes forever, reporting each uuid on
// stdout only after its put has returned.
int runWriter(const QString &dir)
{
    // Child process entry: it opens the store that the parent test will inspect after killing it.
    auto db = TallowickDatabase::open(dir);
    // The loop never ends on its own; the parent's kill is the only way out.
    for (int i = 0;; ++i) {
        // Every seventh iteration (i = 6, 13, 20, …) writes five notes in one putNotesBulk call,
        // so kills can also land during bulk writes.
        if (i % 7 == 6) {
            QList<NotePtr> batch;
            for (int k = 0; k < 5; ++k)
                batch.append(newNote(QStringLiteral("bulk %1.%2").arg(i).arg(k)));
            db->putNotesBulk(batch);
            for (const auto &n : batch)
                std::printf("%s\n", qPrintable(n->uuid));
        } else {
            auto n = newNote(QStringLiteral("single %1").arg(i));
            // Body length is 500 + i % 300, so it runs from 500 to 799 characters (i = 305 gives
            // 505) and row sizes vary between writes.
            n->body = QString(500 + i % 300, u'x');
            db->putNote(n);
            // The uuid is printed only after putNote returns; the parent treats each printed uuid
            // as a promise that the note is durable.
            std::printf("%s\n", qPrintable(n->uuid));
        }
        // Flushing every iteration pushes acknowledged uuids into the pipe right away instead of
        // leaving them in a buffer that a kill would discard.
        std::fflush(stdout);
    }
}

} // namespace

// Each slot builds its own VaultFixture, so tests share no store.
class TestVault : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void freshVault()
    {
        VaultFixture v;
        // A new store starts with every collection empty, the id counter at 1 and the revision at
        // 0.
        QCOMPARE(v.db->allNotes().size(), 0);
        QCOMPARE(v.db->allFolders().size(), 0);
        QCOMPARE(v.db->allLocationPresets().size(), 0);
        QCOMPARE(v.db->nextId(), 1);
        QCOMPARE(v.db->revision(), 0);
    }

    void idsAndCounter()
    {
        VaultFixture v;
        auto n = newNote(QStringLiteral("a"));
        // The first put assigns id 1 and stores the next value, 2, under kNextIdKey in the
        // preferences.
        v.db->putNote(n);
        QCOMPARE(n->id, 1);
        QCOMPARE(v.db->prefs().getInt(TallowickDatabase::kNextIdKey), std::optional<qint64>(2));
        // Putting a note that already has an id keeps that id and leaves the counter alone.
        v.db->putNote(n);
        QCOMPARE(n->id, 1);
        QCOMPARE(v.db->prefs().getInt(TallowickDatabase::kNextIdKey), std::optional<qint64>(2));

        auto foreign = newNote(QStringLiteral("from a peer"));
        // A note arriving with id 57 keeps it, and the counter stays at 2 rather than jumping past
        // 57.
        foreign->id = 57;
        v.db->putNote(foreign);
        QCOMPARE(foreign->id, 57);
        QCOMPARE(v.db->nextId(), 2);

        // Ids are one counter across collections.
        auto folder = std::make_shared<Folder>(Folder::create(QStringLiteral("f")));
        // Folders draw from the same counter as notes, so this folder gets 2 and the counter moves
        // to 3.
        v.db->putFolder(folder);
        QCOMPARE(folder->id, 2);
        // The counter is read back from storage on reopen.
        v.reopen();
        QCOMPARE(v.db->nextId(), 3);
    }

    void revisionCounts()
    {
        VaultFixture v;
        // The spy records one emission per revision bump, each carrying the new revision.
        QSignalSpy spy(v.db.get(), &TallowickDatabase::revisionChanged);
        QList<NotePtr> batch;
        for (int i = 0; i < 100; ++i)
            batch.append(newNote(QString::number(i)));
        // A bulk put of 100 notes is one revision even though it assigns ids 1 through 100.
        v.db->putNotesBulk(batch);
        QCOMPARE(v.db->revision(), 1);
        QCOMPARE(batch.last()->id, 100);
        // Each single put is its own revision: 1 + 100 = 101.
        for (const auto &n : batch)
            v.db->putNote(n);
        QCOMPARE(v.db->revision(), 101);
        // Deleting a preset that does not exist still counts as a change, taking the revision to
        // 102.
        v.db->deleteLocationPreset(QStringLiteral("not-there"));
        QCOMPARE(v.db->revision(), 102);
        QCOMPARE(spy.size(), 102);
        QCOMPARE(spy.last().first().toInt(), 102);
    }

    void insertionOrderSurvivesReopen()
    {
        VaultFixture v;
        for (const char *t : {"one", "two", "three"})
            v.db->putNote(newNote(QString::fromLatin1(t)));
        // Replacing by uuid keeps the place; a new note goes last.
        auto replacement = std::make_shared<Note>(*v.db->allNotes().first());
        replacement->title = QStringLiteral("one, edited");
        v.db->putNote(replacement);
        v.db->putNote(newNote(QStringLiteral("four")));
        const QStringList expected{"one, edited", "two", "three", "four"};
        QCOMPARE(titles(v.db->allNotes()), expected);
        // This is a pointer comparison: the lookup hands back the very object that was put, not a
        // copy.
        QVERIFY(v.db->noteByUuid(replacement->uuid) == replacement);

        const auto before = v.db->allNotes();
        v.reopen();
        QCOMPARE(titles(v.db->allNotes()), expected);
        // After reopen the objects are new, so values are compared instead of pointers.
        for (int i = 0; i < before.size(); ++i)
            QVERIFY(*v.db->allNotes()[i] == *before[i]);
        // The revision is not stored; a reopened store counts from 0 again.
        QCOMPARE(v.db->revision(), 0);
    }

    void everyCollectionPersists()
    {
        VaultFixture v;
        auto folder = std::make_shared<Folder>(Folder::create(QStringLiteral("Work")));
        auto sprint = std::make_shared<Sprint>(Sprint::create(QStringLiteral("Focus")));
        sprint->items = {SprintItem{QStringLiteral("n"), 300, 0}};
        auto schedule =
            std::make_shared<Schedule>(Schedule::create(QStringLiteral("r"), QStringLiteral("n"), 480));
        auto preset =
            std::make_shared<LocationPreset>(LocationPreset::create(QStringLiteral("p"), 1, 2, 3, 4));
        // Tags are built from JSON here rather than through a create call.
        auto tag = std::make_shared<Tag>(Tag::fromJson(parseObject(R"({"uuid":"t1","name":"red"})")));
        auto gone = std::make_shared<Folder>(Folder::create(QStringLiteral("Gone")));
        v.db->putFolder(folder);
        v.db->putFolder(gone);
        v.db->putSprint(sprint);
        v.db->putSchedule(schedule);
        v.db->putLocationPreset(preset);
        v.db->putTag(tag);
        // The deletion must persist as well, so only "Work" comes back after reopen.
        v.db->deleteFolder(gone->uuid);
        v.reopen();
        QCOMPARE(v.db->allFolders().size(), 1);
        QVERIFY(*v.db->allFolders().first() == *folder);
        QVERIFY(*v.db->sprintByUuid(sprint->uuid) == *sprint);
        QVERIFY(*v.db->allSchedules().first() == *schedule);
        QVERIFY(*v.db->locationPresetByUuid(preset->uuid) == *preset);
        QVERIFY(*v.db->allTags().first() == *tag);
    }

    void undecodableRowsAreSkipped()
    {
        VaultFixture v;
        v.db->putSprint(std::make_shared<Sprint>(Sprint::create(QStringLiteral("kept"))));
        // The store is closed before the raw writes so that no open handle holds the file.
        v.db.reset();
        // Three bad rows: a sprint whose json is not JSON, a sprint whose json is a bare number,
        // and a folder whose sortOrder is a string.
        rawSql(
            v.storePath(),
            "INSERT INTO vault_records (collection, uuid, seq, json) VALUES ('sprints','bad',100,'not json');"
            "INSERT INTO vault_records (collection, uuid, seq, json) VALUES ('sprints','num',101,'42');"
            "INSERT INTO vault_records (collection, uuid, seq, json) VALUES "
            "('folders','f',1,'{\"uuid\":\"f\",\"sortOrder\":\"3\"}');");
        // The expected debug messages are registered before open, because open decodes the stored
        // rows.
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression("^TallowickDatabase._decode\\(sprints\\) failed: "));
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression("^TallowickDatabase._decode\\(folders\\) failed: "));
        v.db = TallowickDatabase::open(v.dir.path());
        // Only the valid sprint survives, and the malformed folder row leaves the folders
        // collection empty.
        QCOMPARE(v.db->allSprints().size(), 1);
        QCOMPARE(v.db->allSprints().first()->name, QStringLiteral("kept"));
        QCOMPARE(v.db->allFolders().size(), 0);
    }

    void typedPreferences()
    {
        VaultFixture v;
        auto &p = v.db->prefs();
        p.setText(QStringLiteral("name"), QStringLiteral("Ada"));
        p.setInt(QStringLiteral("port"), 8742);
        p.setBool(QStringLiteral("flag"), true);
        QCOMPARE(p.getText(QStringLiteral("name")), std::optional<QString>(QStringLiteral("Ada")));
        QCOMPARE(p.getInt(QStringLiteral("port")), std::optional<qint64>(8742));
        QCOMPARE(p.getBool(QStringLiteral("flag")), std::optional<bool>(true));
        // A missing key gives an empty optional, while reading a key of another type throws
        // StoreError.
        QVERIFY(!p.getText(QStringLiteral("missing")).has_value());
        QVERIFY_THROWS_EXCEPTION(StoreError, p.getInt(QStringLiteral("name")));
        QVERIFY_THROWS_EXCEPTION(StoreError, p.getText(QStringLiteral("port")));
        p.remove(QStringLiteral("name"));
        QVERIFY(!p.contains(QStringLiteral("name")));
    }

    void notADatabaseIsLeftAlone()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tallowick.sqlite3"));
        // Fills 8 KiB with a deterministic byte pattern that can be compared byte for byte after
        // the open attempt.
        QByteArray garbage(8192, '\0');
        for (int i = 0; i < garbage.size(); ++i)
            garbage[i] = char(i * 37 % 251);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(garbage);
        }
        // Open must refuse the file with StoreError rather than create a new store over it.
        QVERIFY_THROWS_EXCEPTION(StoreError, TallowickDatabase::open(dir.path()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file must still hold exactly the bytes written, so a failed open does not rewrite or
        // truncate it.
        QCOMPARE(f.readAll(), garbage);
    }

    // A writer killed at random moments never loses a put it reported as
    // done, and never leaves a store that fails its integrity check.
    void killedWriterLosesNothing()
    {
        QTemporaryDir dir;
        // Acknowledged uuids build up over all rounds, so each later round must still find notes
        // from earlier rounds.
        QSet<QString> acknowledged;
        // The kill moments vary from run to run; the seed is printed so a
        // failing run can be replayed with TALLOWICK_TEST_SEED.
        bool given = false;
        // toUInt clears `given` when the variable is unset or not a number, and a fresh random
        // seed is used then.
        const quint32 fromEnv = qEnvironmentVariable("TALLOWICK_TEST_SEED").toUInt(&given);
        const quint32 seed = given ? fromEnv : QRandomGenerator::global()->generate();
        qInfo("kill moments from seed %u (TALLOWICK_TEST_SEED=%u replays them)", seed, seed);
        QRandomGenerator random(seed);
        QRandomGenerator *rng = &random;
        // All six rounds share one directory, so each child reopens whatever the previous kill
        // left behind.
        for (int round = 0; round < 6; ++round) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("VAULT_WRITER_DIR"), dir.path());
            child.setProcessEnvironment(env);
            // The child is this same binary; `main` sees VAULT_WRITER_DIR and runs runWriter
            // instead of the tests.
            child.start(QCoreApplication::applicationFilePath(), {});
            QVERIFY(child.waitForStarted());
            // Waiting for the first output makes sure at least one put finished before the kill is
            // timed.
            QVERIFY(child.waitForReadyRead(20000));
            // bounded's upper end is exclusive, so the wait is 50 to 399 ms.
            QTest::qWait(int(rng->bounded(50, 400)));
            child.kill();
            QVERIFY(child.waitForFinished(10000));
            const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
            int complete = 0;
            for (const QByteArray &line : lines) {
                // Only 36-character lines count as acknowledged; a line cut short by the kill and
                // the empty piece after the last newline are ignored.
                if (line.size() == 36) {
                    acknowledged.insert(QString::fromLatin1(line));
                    ++complete;
                }
            }
            QVERIFY(complete > 0);
            const QString store = dir.filePath(QStringLiteral("tallowick.sqlite3"));
            // The raw integrity check runs before the database opens the file.
            QCOMPARE(integrityCheck(store), QStringLiteral("ok"));
            auto db = TallowickDatabase::open(dir.path());
            for (const QString &uuid : std::as_const(acknowledged))
                QVERIFY2(db->noteByUuid(uuid), qPrintable(uuid));
            // Ids stay unique across the kills.
            QSet<qint64> ids;
            for (const auto &n : db->allNotes())
                ids.insert(n->id);
            // Equal sizes mean no two notes share an id, so the counter did not hand out an id
            // twice across kills.
            QCOMPARE(ids.size(), db->allNotes().size());
        }
    }
};

int main(int argc, char **argv)
{
    // Writer mode is chosen before any QCoreApplication exists, and that branch never reaches the
    // test runner.
    if (qEnvironmentVariableIsSet("VAULT_WRITER_DIR"))
        return runWriter(qEnvironmentVariable("VAULT_WRITER_DIR"));
    QCoreApplication app(argc, argv);
    TestVault test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_vault.moc"
