// The copies of the vault taken before an import: when one is taken, what
// it holds, how many stay, and that restoring one undoes an import.

#include "database/tallowickdatabase.h"
#include "services/automaticbackups.h"
#include "services/backupformaterror.h"
#include "services/backupservice.h"
#include "services/importfailederror.h"
#include "vaultfixture.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimeZone>

using namespace tallowick;

namespace {

// Stores a new note with the given title and an empty body, and returns the shared record so tests
// can edit it and store it again.
NotePtr putNote(TallowickDatabase &db, const QString &title)
{
    auto n = std::make_shared<Note>(Note::create(title, QString()));
    db.putNote(n);
    return n;
}

// Lists only regular files, sorted by name, so checks see the folder's exact contents in a fixed
// order.
QStringList fileNames(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

class TestAutomaticBackups : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keepsTheNewestTen()
    {
        QTemporaryDir dir;
        AutomaticBackups copies(dir.filePath(QStringLiteral("backups")));
        const QDateTime start(QDate(2026, 3, 1), QTime(9, 0), QTimeZone::utc());
        // Twelve saves one second apart; the oldest two are pruned, which leaves ten.
        for (int i = 0; i < 12; ++i)
            copies.save("{\"n\":" + std::to_string(i) + "}", start.addSecs(i));
        QCOMPARE(fileNames(copies.folder()).size(), 10);
        // list() runs newest first: the first entry is save 11 and the last is save 2, and the
        // first entry's takenAt equals the time passed to save 11.
        const auto entries = copies.list();
        QCOMPARE(entries.size(), 10);
        QCOMPARE(QFileInfo(entries.first().path).fileName(),
                 QStringLiteral("backup-20260301-090011-000.json"));
        QCOMPARE(QFileInfo(entries.last().path).fileName(),
                 QStringLiteral("backup-20260301-090002-000.json"));
        QCOMPARE(entries.first().takenAt, QDateTime(QDate(2026, 3, 1), QTime(9, 0, 11), QTimeZone::utc()));
        QCOMPARE(AutomaticBackups::readFile(entries.first().path), QStringLiteral("{\"n\":11}"));
    }

    void twoCopiesInOneMillisecondKeepBoth()
    {
        QTemporaryDir dir;
        AutomaticBackups copies(dir.filePath(QStringLiteral("backups")));
        const QDateTime at(QDate(2026, 3, 1), QTime(9, 0), QTimeZone::utc());
        copies.save("{\"first\":1}", at);
        // The second save in the same millisecond gets a "-2" suffix instead of overwriting the
        // first; in name order it sorts first, because '-' comes before '.'.
        copies.save("{\"second\":2}", at);
        QCOMPARE(fileNames(copies.folder()),
                 (QStringList{"backup-20260301-090000-000-2.json", "backup-20260301-090000-000.json"}));
        QCOMPARE(copies.list().size(), 2);
    }

    void importTakesACopyOfTheVaultFirst()
    {
        VaultFixture v;
        BackupService backup(*v.db);
        const NotePtr note = putNote(*v.db, QStringLiteral("older title"));
        // before holds the older title; the note is then changed locally, so the vault differs
        // from the text about to be imported.
        const std::string before = backup.exportJsonUtf8();
        note->title = QStringLiteral("newer local title");
        v.db->putNote(note);

        AutomaticBackups copies(v.dir.filePath(QStringLiteral("backups")));
        const ImportResult result = copies.guardedImport(backup, *v.db, QString::fromStdString(before));
        QCOMPARE(result.message, QStringLiteral("Imported 1 note."));
        // The import replaced the newer local note, as imports do …
        QCOMPARE(v.db->noteByUuid(note->uuid)->title, QStringLiteral("older title"));
        // … and the copy taken first holds it, so importing the copy undoes it.
        const auto entries = copies.list();
        QCOMPARE(entries.size(), 1);
        QVERIFY(
            AutomaticBackups::readFile(entries.first().path).contains(QStringLiteral("newer local title")));
        // Restoring the copy is itself a guarded import, so it takes a second copy.
        copies.guardedImport(backup, *v.db, AutomaticBackups::readFile(entries.first().path));
        QCOMPARE(v.db->noteByUuid(note->uuid)->title, QStringLiteral("newer local title"));
        QCOMPARE(copies.list().size(), 2);
    }

    void refusedTextsCostNoCopy_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("blank") << QStringLiteral("  \n ")
                               << QStringLiteral("Nothing to import — the text is empty.");
        QTest::newRow("not json") << QStringLiteral("{notes")
                                  << QStringLiteral(
                                         "That is not valid backup JSON. Paste the full exported text.");
        QTest::newRow("array") << QStringLiteral("[{\"uuid\":\"a\"}]")
                               << QStringLiteral("Unexpected backup format (not an object).");
        QTest::newRow("no records") << QStringLiteral("{\"notes\":[1,\"x\"],\"folders\":{}}")
                                    << QStringLiteral("No items found in that backup (0 notes/folders/etc).");
    }
    void refusedTextsCostNoCopy()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        VaultFixture v;
        putNote(*v.db, QStringLiteral("kept"));
        BackupService backup(*v.db);
        AutomaticBackups copies(v.dir.filePath(QStringLiteral("backups")));
        try {
            copies.guardedImport(backup, *v.db, text);
            QFAIL("the import must be refused");
        } catch (const BackupFormatError &e) {
            QCOMPARE(QString::fromUtf8(e.what()), message);
        }
        // Each text is refused before any copy is written, so the folder stays empty.
        QVERIFY(copies.list().isEmpty());
    }

    void emptyVaultCostsNoCopy()
    {
        VaultFixture v;
        BackupService backup(*v.db);
        AutomaticBackups copies(v.dir.filePath(QStringLiteral("backups")));
        const ImportResult result = copies.guardedImport(
            backup, *v.db, QStringLiteral("{\"folders\":[{\"uuid\":\"f1\",\"name\":\"Inbox\"}]}"));
        QCOMPARE(result.message, QStringLiteral("Imported 1 folder."));
        // With nothing in the vault there is nothing to keep, so the import runs without taking a
        // copy.
        QVERIFY(copies.list().isEmpty());
    }

    void unwritableFolderStopsTheImport()
    {
        VaultFixture v;
        const NotePtr note = putNote(*v.db, QStringLiteral("local"));
        BackupService backup(*v.db);
        // A file where the folder should be: the copy cannot be written.
        const QString blocked = v.dir.filePath(QStringLiteral("backups"));
        QFile file(blocked);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        AutomaticBackups copies(blocked);
        auto replaced = note->toJson();
        // The stored note's JSON with only its title changed, wrapped below as a one-note backup.
        replaced["title"] = "from backup";
        const QString text = QStringLiteral("{\"notes\":[") +
                             QString::fromStdString(json::compact(replaced)) + QStringLiteral("]}");
        try {
            copies.guardedImport(backup, *v.db, text);
            QFAIL("an import without its copy must not run");
        } catch (const ImportFailedError &e) {
            QVERIFY2(
                QByteArray(e.what()).startsWith("Import failed: no automatic backup could be saved first"),
                e.what());
        }
        // The failed copy stopped the import before anything was stored, so the note keeps its
        // local title.
        QCOMPARE(v.db->noteByUuid(note->uuid)->title, QStringLiteral("local"));
    }
};

// No application object is created for these tests.
QTEST_APPLESS_MAIN(TestAutomaticBackups)
#include "tst_automaticbackups.moc"
