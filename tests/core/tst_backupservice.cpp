/*
 * Tests BackupService export and import against temporary vaults. Export is checked for its key
 * order, counts and indentation, and for writing records exactly as they are stored. Import is
 * checked for replacing records by uuid, for the messages shown when text is refused, and for what
 * stays stored when a record fails to decode partway through. decode reads a backup without
 * storing anything, and apply stores what was read before raising any failure; importJson does
 * both. A seeded loop feeds thousands of damaged exports and accepts only a success message or one
 * of the known errors.
 */
#include "database/tallowickdatabase.h"
#include "models/decodeerror.h"
#include "services/backupformaterror.h"
#include "services/backupservice.h"
#include "services/importfailederror.h"
#include "util/json.h"
#include "vaultfixture.h"

#include <QRandomGenerator>
#include <QTest>

using namespace tallowick;

namespace {

// The four refusals raised as BackupFormatError, compared word for word.
const QString kEmpty = QStringLiteral("Nothing to import — the text is empty.");
const QString kNotJson = QStringLiteral("That is not valid backup JSON. Paste the full exported text.");
const QString kNotObject = QStringLiteral("Unexpected backup format (not an object).");
const QString kNothing = QStringLiteral("No items found in that backup (0 notes/folders/etc).");

NotePtr addNote(TallowickDatabase &db, const QString &title)
{
    auto n = std::make_shared<Note>(Note::create(title, QStringLiteral("body of ") + title));
    db.putNote(n);
    return n;
}

// Every record of the vault in its stored JSON form, collection by
// collection, to compare two vaults or one vault before and after.
std::string vaultJson(const TallowickDatabase &db)
{
    // One inner array per collection, in the same order as the export's collection keys, so the
    // export's arrays collected in that order compare equal to this.
    boost::json::array out;
    auto add = [&out](const auto &records) {
        boost::json::array a;
        for (const auto &r : records)
            a.emplace_back(r->toJson());
        out.emplace_back(std::move(a));
    };
    add(db.allNotes());
    add(db.allFolders());
    add(db.allTags());
    add(db.allSprints());
    add(db.allSchedules());
    add(db.allLocationPresets());
    return json::compact(out);
}

// One record of every collection, a soft-deleted note and a moving package.
void fillVault(TallowickDatabase &db)
{
    addNote(db, QStringLiteral("first"));
    auto deleted = addNote(db, QStringLiteral("deleted"));
    // Marked deleted and given a version, then stored again, so the export must carry both the
    // tombstone and the version.
    deleted->tombstone = true;
    deleted->version = 3;
    db.putNote(deleted);
    NoteCreateOptions package;
    package.kind = NoteKind::Package;
    auto bin = std::make_shared<Note>(Note::create(QStringLiteral("bin"), QString(), package));
    bin->fields.set(QStringLiteral("package_kind"), QStringLiteral("bin"));
    db.putNote(bin);
    db.putFolder(std::make_shared<Folder>(Folder::create(QStringLiteral("Inbox"))));
    db.putTag(std::make_shared<Tag>(Tag::fromJson(parseObject("{\"uuid\":\"tag-1\",\"name\":\"red\"}"))));
    auto sprint = std::make_shared<Sprint>(Sprint::create(QStringLiteral("Focus")));
    sprint->items.append(SprintItem{QStringLiteral("n"), 300, 0});
    db.putSprint(sprint);
    db.putSchedule(
        std::make_shared<Schedule>(Schedule::create(QStringLiteral("Morning"), QStringLiteral("n"), 480)));
    // The preset's whole-number 10 is the value the later check expects to be written as 10.0.
    db.putLocationPreset(
        std::make_shared<LocationPreset>(LocationPreset::create(QStringLiteral("Left"), 10, 20.5, 300, 400)));
}

// The message the user would see for an import of the text.
QString outcome(BackupService &backup, const QString &text)
{
    // Success and both expected error types become the message text; any other exception escapes
    // and fails the test.
    try {
        return backup.importJson(text).message;
    } catch (const BackupFormatError &e) {
        return QString::fromUtf8(e.what());
    } catch (const ImportFailedError &e) {
        return QString::fromUtf8(e.what());
    }
}

} // namespace

class TestBackupService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exportOfAnEmptyVault()
    {
        VaultFixture v;
        BackupService backup(*v.db);
        const std::string text = backup.exportJsonUtf8();
        const boost::json::object doc = boost::json::parse(text).as_object();
        QStringList keys;
        for (const auto &kv : doc)
            keys.append(QString::fromUtf8(kv.key().data(), qsizetype(kv.key().size())));
        QCOMPARE(keys, (QStringList{"tallowick_backup", "exportedAt", "counts", "notes", "folders", "tags",
                                    "sprints", "schedules", "locationPresets"}));
        QCOMPARE(doc.at("tallowick_backup").as_int64(), 1);
        QCOMPARE(json::compact(doc.at("counts")),
                 std::string("{\"notes\":0,\"folders\":0,\"tags\":0,\"sprints\":0,\"schedules\":0,"
                             "\"locationPresets\":0}"));
        // The timestamp must parse and be less than a minute old.
        const auto exportedAt = isotime::parse(doc.at("exportedAt").as_string().c_str());
        QVERIFY(exportedAt);
        QVERIFY(isotime::now() - *exportedAt < std::chrono::minutes(1));
        // The raw text is indented by two spaces per level and starts with the marker.
        QVERIFY(QByteArray::fromStdString(text).startsWith(
            "{\n  \"tallowick_backup\": 1,\n  \"exportedAt\": \""));
        QVERIFY(text.find("\n  \"notes\": [],\n") != std::string::npos);
        QVERIFY(text.find("\n  \"counts\": {\n    \"notes\": 0,\n") != std::string::npos);

        // An empty export imports as "no items" and leaves revision at 0, so a refused import
        // writes nothing.
        QCOMPARE(outcome(backup, QString::fromStdString(text)), kNothing);
        QCOMPARE(v.db->revision(), 0);
    }

    void exportWritesRecordsAsStored()
    {
        VaultFixture v;
        fillVault(*v.db);
        BackupService backup(*v.db);
        const boost::json::object doc = boost::json::parse(backup.exportJsonUtf8()).as_object();
        // Three notes: the plain one, the soft-deleted one and the package.
        QCOMPARE(json::compact(doc.at("counts")),
                 std::string("{\"notes\":3,\"folders\":1,\"tags\":1,\"sprints\":1,\"schedules\":1,"
                             "\"locationPresets\":1}"));
        boost::json::array all;
        for (const char *key : {"notes", "folders", "tags", "sprints", "schedules", "locationPresets"})
            all.emplace_back(doc.at(key));
        QCOMPARE(json::compact(all), vaultJson(*v.db));
        // Doubles keep their ".0" in the indented form too.
        QVERIFY(backup.exportJsonUtf8().find("\"x\": 10.0,") != std::string::npos);
    }

    void roundTripIntoAnotherVault()
    {
        VaultFixture source;
        fillVault(*source.db);
        const std::string before = vaultJson(*source.db);
        const QString text = BackupService(*source.db).exportJson();

        VaultFixture target;
        BackupService backup(*target.db);
        // Schedules are counted as routines and location presets as presets; each noun is singular
        // for a count of one, and the parts are joined by " · ".
        const ImportResult r = backup.importJson(text);
        QCOMPARE(r.message,
                 QStringLiteral("Imported 3 notes · 1 folder · 1 tag · 1 sprint · 1 routine · 1 preset."));
        // Exactly as stored there: ids, versions, dirty flags, times, the
        // soft-deleted note and the package.
        QCOMPARE(vaultJson(*target.db), before);
        // Reopening shows that the records were persisted, not just held in memory.
        target.reopen();
        QCOMPARE(vaultJson(*target.db), before);
    }

    void reimportOnTheSameDevice()
    {
        VaultFixture v;
        for (const char *t : {"a", "b", "c"})
            addNote(*v.db, QString::fromLatin1(t));
        v.db->putFolder(std::make_shared<Folder>(Folder::create(QStringLiteral("f"))));
        v.db->putSchedule(
            std::make_shared<Schedule>(Schedule::create(QStringLiteral("s"), QStringLiteral("n"), 60)));
        BackupService backup(*v.db);
        const std::string before = vaultJson(*v.db);
        const qint64 nextId = v.db->nextId();
        // Importing a vault's own export replaces each record with itself: the JSON is the same,
        // there are still three notes, and no new ids are taken.
        QCOMPARE(backup.importJson(backup.exportJson()).message,
                 QStringLiteral("Imported 3 notes · 1 folder · 1 routine."));
        QCOMPARE(vaultJson(*v.db), before);
        QCOMPARE(v.db->allNotes().size(), 3);
        QCOMPARE(v.db->nextId(), nextId);
    }

    void importReplacesWithoutComparingVersions()
    {
        VaultFixture v;
        auto local = addNote(*v.db, QStringLiteral("local"));
        local->version = 8;
        local->dirty = true;
        v.db->putNote(local);
        Note older = *local;
        older.version = 2;
        older.title = QStringLiteral("from backup");
        older.dirty = false;
        older.id = 0;
        // The backup's copy has a lower version, is not dirty and has id 0.
        const std::string text = "{\"notes\":[" + json::compact(older.toJson()) + "]}";
        BackupService backup(*v.db);
        QCOMPARE(outcome(backup, QString::fromStdString(text)), QStringLiteral("Imported 1 note."));
        const NotePtr stored = v.db->noteByUuid(local->uuid);
        QCOMPARE(stored->title, QStringLiteral("from backup"));
        QCOMPARE(stored->version, 2);
        QVERIFY(!stored->dirty);
        // An id of 0 takes the next local id.
        QCOMPARE(stored->id, 2);
        // The record was replaced by uuid, not added, so only one note remains.
        QCOMPARE(v.db->allNotes().size(), 1);
    }

    void messages_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QString note = QStringLiteral("{\"uuid\":\"n1\",\"title\":\"t\"}");
        const QString schedule = QStringLiteral("{\"uuid\":\"s%1\",\"noteUuid\":\"n1\"}");
        QTest::newRow("empty") << "" << kEmpty;
        QTest::newRow("blanks") << " \n\t  " << kEmpty;
        // No-break and em spaces count as blank too.
        QTest::newRow("unicode blanks") << QStringLiteral("\u00a0\u2003\n") << kEmpty;
        QTest::newRow("not json") << "notes: many" << kNotJson;
        QTest::newRow("truncated") << "{\"notes\": [" << kNotJson;
        // Two top-level values in a row do not form one JSON document.
        QTest::newRow("two values") << "{} {}" << kNotJson;
        QTest::newRow("array") << "[{\"uuid\":\"n1\"}]" << kNotObject;
        QTest::newRow("number") << "42" << kNotObject;
        QTest::newRow("text") << "\"backup\"" << kNotObject;
        QTest::newRow("null") << "null" << kNotObject;
        QTest::newRow("empty object") << "{}" << kNothing;
        // A marker and a counts object with no collections still import nothing; counts are not
        // taken as content.
        QTest::newRow("marker and counts only")
            << "{\"tallowick_backup\":1,\"counts\":{\"notes\":4}}" << kNothing;
        QTest::newRow("notes as an object") << "{\"notes\":" + note + "}" << kNothing;
        // Collection entries that are not objects are skipped, and a collection that is not an
        // array counts as absent.
        QTest::newRow("arrays of non-objects") << "{\"notes\":[1,\"x\",null,[]],\"tags\":[true]}" << kNothing;
        QTest::newRow("one note, two schedules")
            << "{\"notes\":[" + note + "],\"schedules\":[" + schedule.arg(1) + "," + schedule.arg(2) + "]}"
            << QStringLiteral("Imported 1 note · 2 routines.");
        // The marker is optional, and the stray 7 beside the note is skipped.
        QTest::newRow("no marker") << "{\"notes\":[" + note + ",7]}" << QStringLiteral("Imported 1 note.");
        QTest::newRow("surrounding blanks") << "\n\u00a0 {\"notes\":[" + note + "]}  \r\n"
                                            << QStringLiteral("Imported 1 note.");
        QTest::newRow("notes object beside a folder")
            << "{\"notes\":{\"a\":1},\"folders\":[{\"uuid\":\"f1\"}]}"
            << QStringLiteral("Imported 1 folder.");
    }
    void messages()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        VaultFixture v;
        BackupService backup(*v.db);
        QCOMPARE(outcome(backup, text), message);
        // Every refusal must leave the vault untouched, which shows as revision 0.
        if (!message.startsWith(QStringLiteral("Imported ")))
            QCOMPARE(v.db->revision(), 0);
    }

    // Documents nest as deep as the parser's limit; one level more is
    // refused like any other text that is not JSON, before anything is stored.
    void deepDocuments_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("imported");
        QTest::newRow("33 levels") << 33 << true;
        QTest::newRow("at the limit") << int(json::kMaxDepth) << true;
        QTest::newRow("one past the limit") << int(json::kMaxDepth) + 1 << false;
    }
    void deepDocuments()
    {
        QFETCH(int, depth);
        QFETCH(bool, imported);
        // Document, notes list, note and fields are four levels; a field's
        // value nests lists for the rest.
        const int lists = depth - 4;
        // For 33 levels: 29 opening brackets followed by 29 closing ones.
        const QString value = QString(lists, u'[') + QString(lists, u']');
        const QString text = "{\"notes\":[{\"uuid\":\"n1\",\"fields\":{\"deep\":" + value + "}}]}";
        VaultFixture v;
        BackupService backup(*v.db);
        if (!imported) {
            QCOMPARE(outcome(backup, text), kNotJson);
            QCOMPARE(v.db->revision(), 0);
            return;
        }
        QCOMPARE(outcome(backup, text), QStringLiteral("Imported 1 note."));
        const auto notes = v.db->allNotes();
        QCOMPARE(notes.size(), 1);
        // The nested lists come back as the same bracket text the test built.
        QCOMPARE(notes.first()->fields.value(QStringLiteral("deep")), value);
    }

    void softDeletedNotesStaySoftDeleted()
    {
        VaultFixture v;
        BackupService backup(*v.db);
        // Tombstone and dirty are stored as the backup gives them.
        backup.importJson(
            QStringLiteral("{\"notes\":[{\"uuid\":\"n1\",\"tombstone\":true,\"dirty\":true}]}"));
        QVERIFY(v.db->noteByUuid(QStringLiteral("n1"))->tombstone);
        QVERIFY(v.db->noteByUuid(QStringLiteral("n1"))->dirty);
    }

    void decodeFailureStopsAtTheRecord()
    {
        VaultFixture v;
        BackupService backup(*v.db);
        const char *bad = "{\"uuid\":\"bad\",\"tagIds\":\"red\"}";
        std::string cause;
        // Decoding the bad record on its own yields the exact cause that the import must report.
        try {
            Note::fromJson(parseObject(bad));
        } catch (const DecodeError &e) {
            cause = e.what();
        }
        QVERIFY(!cause.empty());
        const std::string text = std::string("{\"notes\":[{\"uuid\":\"a\"},{\"uuid\":\"b\"},") + bad +
                                 ",{\"uuid\":\"c\"}],\"folders\":[{\"uuid\":\"f\"}]}";
        try {
            backup.importJson(std::string_view(text));
            QFAIL("a record that does not decode must fail the import");
        } catch (const ImportFailedError &e) {
            QCOMPARE(std::string(e.what()), "Import failed: " + cause);
            QCOMPARE(e.cause(), cause);
        }
        // Records before the bad one stay stored, even after reopening; the rest of its collection
        // and every later collection are never reached.
        QVERIFY(v.db->noteByUuid(QStringLiteral("a")) && v.db->noteByUuid(QStringLiteral("b")));
        QVERIFY(!v.db->noteByUuid(QStringLiteral("bad")) && !v.db->noteByUuid(QStringLiteral("c")));
        QVERIFY(v.db->allFolders().isEmpty());
        v.reopen();
        QCOMPARE(v.db->allNotes().size(), 2);
    }

    // Reading a backup stores nothing, not even on a failure; applying what
    // was read stores the records before the failure, then raises it.
    void readingStoresNothingUntilApplied()
    {
        VaultFixture v;
        const QString text =
            QStringLiteral("{\"notes\":[{\"uuid\":\"a\"},{\"uuid\":\"b\"}],\"folders\":[{\"uuid\":\"f1\"},"
                           "{\"name\":\"no uuid\"},{\"uuid\":\"f3\"}],\"tags\":[{\"uuid\":\"t\"}]}");
        // decode is static and touches no vault. It reads up to the folder without a uuid, so
        // notes holds both records, folders holds only f1, tags holds nothing, and failure is set.
        const DecodedBackup read = BackupService::decode(text);
        QCOMPARE(v.db->revision(), 0);
        QCOMPARE(read.notes.size(), 2);
        QCOMPARE(read.notes.at(1)->uuid, QStringLiteral("b"));
        QCOMPARE(read.folders.size(), 1);
        QVERIFY(read.tags.isEmpty());
        QVERIFY(read.failure);

        BackupService backup(*v.db);
        try {
            // apply stores those three records, then raises the recorded failure.
            backup.apply(read);
            QFAIL("applying a backup whose reading failed must raise the failure");
        } catch (const ImportFailedError &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Import failed: Folder.uuid is required"));
        }
        QCOMPARE(v.db->allNotes().size(), 2);
        QCOMPARE(v.db->allFolders().size(), 1);
        QVERIFY(v.db->allTags().isEmpty());
    }

    void decodeFailureInALaterCollection()
    {
        VaultFixture v;
        BackupService backup(*v.db);
        const QString text =
            QStringLiteral("{\"notes\":[{\"uuid\":\"a\"}],\"folders\":[{\"uuid\":\"f1\"},{\"name\":"
                           "\"no uuid\"},{\"uuid\":\"f3\"}],\"tags\":[{\"uuid\":\"t\"}]}");
        // importJson behaves as decode followed by apply: a failure in folders leaves the earlier
        // note and the first folder stored, and tags unread.
        const QString message = outcome(backup, text);
        QVERIFY2(message.startsWith(QStringLiteral("Import failed: ")), qPrintable(message));
        QVERIFY(message.contains(QStringLiteral("uuid")));
        QCOMPARE(v.db->allNotes().size(), 1);
        QCOMPARE(v.db->allFolders().size(), 1);
        QVERIFY(v.db->allTags().isEmpty());
    }

    // Thousands of damaged backups: each either imports or raises one of the
    // messages meant for the user; the sanitizers catch anything worse.
    void damagedBackupsNeverCrash()
    {
        VaultFixture source;
        fillVault(*source.db);
        const std::string valid = BackupService(*source.db).exportJsonUtf8();
        const boost::json::object validDoc = boost::json::parse(valid).as_object();
        const QStringList formatMessages{kEmpty, kNotJson, kNotObject, kNothing};
        const boost::json::value oddValues[] = {nullptr,
                                                true,
                                                -1,
                                                0,
                                                std::numeric_limits<int64_t>::max(),
                                                std::numeric_limits<uint64_t>::max(),
                                                1e308,
                                                -0.5,
                                                "",
                                                "2026-13-45T99:99",
                                                boost::json::array{1, "x"},
                                                boost::json::object{{"k", nullptr}}};

        VaultFixture v;
        BackupService backup(*v.db);
        // A fixed seed makes every round, and therefore any failure, repeat on each run.
        QRandomGenerator rng(20261216);
        int imported = 0, failed = 0, rejected = 0;
        for (int round = 0; round < 3000; ++round) {
            std::string text;
            // Rounds 0 and 1 of every four flip bytes or truncate the text; rounds 2 and 3 swap in
            // wrong-typed values, so half of all rounds stay valid JSON.
            switch (round % 4) {
            case 0: { // byte flips
                text = valid;
                for (int k = 1 + int(rng.bounded(4)); k > 0; --k)
                    text[rng.bounded(quint32(text.size()))] = char(rng.bounded(256));
                break;
            }
            case 1: // truncation
                // The length runs from 0 to one less than the full text, so the text is always cut
                // short of the complete export.
                text = valid.substr(0, rng.bounded(quint32(valid.size())));
                break;
            default: { // values of the wrong type in records and collections
                boost::json::object doc = validDoc;
                static const char *const collections[] = {"notes",   "folders",   "tags",
                                                          "sprints", "schedules", "locationPresets"};
                for (int k = 1 + int(rng.bounded(3)); k > 0; --k) {
                    auto &collection = doc[collections[rng.bounded(6)]];
                    const auto &odd = oddValues[rng.bounded(quint32(std::size(oddValues)))];
                    // One time in five, or whenever the collection is not a non-empty array, the
                    // whole collection is replaced.
                    if (rng.bounded(5) == 0 || !collection.is_array() || collection.get_array().empty()) {
                        collection = odd;
                        continue;
                    }
                    auto &records = collection.get_array();
                    auto &record = records[rng.bounded(quint32(records.size()))];
                    // Records that are not objects, or are empty, are replaced whole, since they
                    // have no field to change.
                    if (!record.is_object() || record.get_object().empty()) {
                        record = odd;
                        continue;
                    }
                    auto &fields = record.get_object();
                    auto it = fields.begin() + rng.bounded(quint32(fields.size()));
                    // The chosen field is dropped one time in four and otherwise given the odd
                    // value.
                    if (rng.bounded(4) == 0)
                        fields.erase(it);
                    else
                        it->value() = odd;
                }
                text = json::compact(doc);
                break;
            }
            }
            // The same vault receives every round, so successful imports accumulate and later
            // rounds replace records that are already there.
            try {
                const ImportResult r = backup.importJson(std::string_view(text));
                QVERIFY2(r.message.startsWith(QStringLiteral("Imported ")), qPrintable(r.message));
                ++imported;
            } catch (const BackupFormatError &e) {
                QVERIFY2(formatMessages.contains(QString::fromUtf8(e.what())), e.what());
                ++rejected;
            } catch (const ImportFailedError &e) {
                QVERIFY(QByteArray(e.what()).startsWith("Import failed: "));
                // Every decode failure carries a non-empty cause.
                QVERIFY(!e.cause().empty());
                ++failed;
            }
        }
        // The mutations reach every outcome, so the loop tests something.
        QVERIFY(imported > 0 && failed > 0 && rejected > 0);
        // Logs how the rounds split across the three outcomes.
        qInfo("imported %d, failed %d, rejected %d", imported, failed, rejected);
    }
};

// No application object is created for these tests.
QTEST_APPLESS_MAIN(TestBackupService)
#include "tst_backupservice.moc"
