/*
 * Exercises JSON decoding and encoding of the note, folder, tag, sprint, schedule and location
 * preset records. Note decoding is lenient: the rows pin which odd scalar values (decimal text,
 * doubles, nulls) it coerces and which fall back to a default, while a few structural mismatches
 * still raise DecodeError. The other records decode strictly, throwing DecodeError on a present
 * value of the wrong type, yet fill defaults for absent keys. Round-trip tests encode, decode and
 * compare, and also fix the exact key order toJson writes. FieldMap is checked for order keeping,
 * lookups after removals and order-sensitive equality.
 */
#include "models/decodeerror.h"
#include "models/folder.h"
#include "models/locationpreset.h"
#include "models/note.h"
#include "models/schedule.h"
#include "models/sprint.h"
#include "models/tag.h"
#include "util/json.h"

#include <QTest>

#include <limits>

using namespace tallowick;

namespace {

// Parses test text into a JSON object; boost::json::parse throws on malformed text and as_object
// throws if the top value is not an object, so every input here must be a braced object literal.
boost::json::object obj(const QString &text)
{
    return boost::json::parse(text.toStdString()).as_object();
}

// Collects keys in iteration order; boost::json::object keeps insertion order, so tests can
// compare the exact key sequence toJson produced.
QStringList keysOf(const boost::json::object &o)
{
    QStringList keys;
    for (const auto &kv : o)
        keys.append(QString::fromUtf8(kv.key().data(), qsizetype(kv.key().size())));
    return keys;
}

} // namespace

// Each private slot is a test; a slot ending in _data supplies the rows that QFETCH and QTEST read
// in the slot of the same base name.
class TestRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // An empty object yields a fresh note rather than an error: a new 36-character uuid with the
    // version-4 digit at index 14, default color and kind, version 1 and both times taken during
    // the call, which before and after bracket.
    void emptyNoteDefaults()
    {
        const auto before = isotime::now();
        const Note n = Note::fromJson(boost::json::object{});
        const auto after = isotime::now();
        QCOMPARE(n.uuid.size(), 36);
        QCOMPARE(n.uuid.at(14), QChar(u'4'));
        QCOMPARE(n.title, QString());
        QCOMPARE(n.body, QString());
        QCOMPARE(n.color, QStringLiteral("#FFF9C4"));
        QCOMPARE(n.kind, QStringLiteral("capture"));
        QCOMPARE(n.version, 1);
        QCOMPARE(n.sortOrder, 0);
        QCOMPARE(n.id, 0);
        QVERIFY(!n.isPinned);
        QVERIFY(!n.dirty);
        QVERIFY(!n.origin.has_value());
        QVERIFY(n.createdAt >= before && n.createdAt <= after);
        QVERIFY(n.modifiedAt >= before && n.modifiedAt <= after);
    }

    // Version falls back to 1, id to 0 and isPinned to false whenever a value is not accepted, so
    // each row shows only whether its one input was read.
    void noteLenientValues_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<qint64>("version");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<bool>("pinned");
        QTest::newRow("version as text") << R"({"version":"7"})" << qint64(7) << qint64(0) << false;
        // Doubles truncate toward zero, so 2.9 gives 2 and -2.9 gives -2 rather than -3.
        QTest::newRow("version truncated") << R"({"version":2.9})" << qint64(2) << qint64(0) << false;
        QTest::newRow("negative truncated") << R"({"version":-2.9})" << qint64(-2) << qint64(0) << false;
        QTest::newRow("version not a number") << R"({"version":"seven"})" << qint64(1) << qint64(0) << false;
        QTest::newRow("version boolean") << R"({"version":true})" << qint64(1) << qint64(0) << false;
        QTest::newRow("id null") << R"({"id":null})" << qint64(1) << qint64(0) << false;
        // Blanks around number text are trimmed before parsing, so " 42 " reads as 42.
        QTest::newRow("id text with blanks") << R"({"id":" 42 "})" << qint64(1) << qint64(42) << false;
        // Only decimal text is a number; anything else takes the fallback.
        QTest::newRow("hex text") << R"({"version":"0x10"})" << qint64(1) << qint64(0) << false;
        QTest::newRow("upper hex text") << R"({"id":"0X1F"})" << qint64(1) << qint64(0) << false;
        QTest::newRow("exponent text") << R"({"version":"1e3"})" << qint64(1) << qint64(0) << false;
        QTest::newRow("leading blank") << R"({"version":" 12"})" << qint64(12) << qint64(0) << false;
        QTest::newRow("minus") << R"({"version":"-5"})" << qint64(-5) << qint64(0) << false;
        QTest::newRow("plus") << R"({"version":"+7"})" << qint64(7) << qint64(0) << false;
        QTest::newRow("two signs") << R"({"version":"+-5"})" << qint64(1) << qint64(0) << false;
        QTest::newRow("sign alone") << R"({"version":"-"})" << qint64(1) << qint64(0) << false;
        // Trimming applies only at the ends: a blank between the sign and the digits makes the
        // whole text fall back.
        QTest::newRow("blank after sign") << R"({"version":"- 5"})" << qint64(1) << qint64(0) << false;
        QTest::newRow("decimal point text") << R"({"version":"2.5"})" << qint64(1) << qint64(0) << false;
        QTest::newRow("trailing letters") << R"({"version":"12abc"})" << qint64(1) << qint64(0) << false;
        // Leading zeros are plain decimal, not octal, so "007" is 7.
        QTest::newRow("leading zeros") << R"({"id":"007"})" << qint64(1) << qint64(7) << false;
        // The full signed 64-bit range parses including its minimum; one past the maximum
        // overflows and takes the fallback instead of wrapping or clamping.
        QTest::newRow("smallest integer")
            << R"({"id":"-9223372036854775808"})" << qint64(1) << std::numeric_limits<qint64>::min() << false;
        QTest::newRow("past the largest")
            << R"({"id":"9223372036854775808"})" << qint64(1) << qint64(0) << false;
        // Only ASCII digits count; other Unicode digits leave id at its fallback.
        QTest::newRow("arabic-indic digits")
            << "{\"id\":\"\u0661\u0662\"}" << qint64(1) << qint64(0) << false;
        // isPinned accepts only a JSON boolean: the text "true" falls back to false, unlike the
        // integer fields, which do accept text.
        QTest::newRow("pinned as text") << R"({"isPinned":"true"})" << qint64(1) << qint64(0) << false;
        QTest::newRow("pinned true") << R"({"isPinned":true})" << qint64(1) << qint64(0) << true;
    }
    // All three fields are checked on every row, so each row also proves the fields it does not
    // target stay at their defaults.
    void noteLenientValues()
    {
        QFETCH(QString, json);
        const Note n = Note::fromJson(obj(json));
        QTEST(n.version, "version");
        QTEST(n.id, "id");
        QTEST(n.isPinned, "pinned");
    }

    // Scalar field values of any type are kept as their JSON text (12, true, null, 2.5), link
    // entries that are not objects (5 and "x") are dropped, a missing rel becomes related, a null
    // target becomes an empty string, and numeric tag ids become text.
    void noteFieldsLinksAndTags()
    {
        const Note n = Note::fromJson(obj(R"({
            "fields": {"count": 12, "sealed": true, "none": null, "ratio": 2.5, "name": "x"},
            "links": [{"targetNoteId": "t1"}, 5, "x", {"targetNoteId": null, "rel": "parent"}],
            "tagIds": [1, "b"]})"));
        QCOMPARE(n.fields.value(QStringLiteral("count")), QStringLiteral("12"));
        QCOMPARE(n.fields.value(QStringLiteral("sealed")), QStringLiteral("true"));
        QCOMPARE(n.fields.value(QStringLiteral("none")), QStringLiteral("null"));
        QCOMPARE(n.fields.value(QStringLiteral("ratio")), QStringLiteral("2.5"));
        QCOMPARE(n.links.size(), 2);
        QCOMPARE(n.links[0].targetNoteId, QStringLiteral("t1"));
        QCOMPARE(n.links[0].rel, QStringLiteral("related"));
        QCOMPARE(n.links[1].targetNoteId, QString());
        QCOMPARE(n.links[1].rel, QStringLiteral("parent"));
        QCOMPARE(n.tagIds, (QStringList{QStringLiteral("1"), QStringLiteral("b")}));
        // Fields keep the order they were read in.
        QStringList order;
        for (const auto &[k, v] : n.fields)
            order.append(k);
        QCOMPARE(order, (QStringList{"count", "sealed", "none", "ratio", "name"}));
    }

    // A note with very many fields reads back whole and in order, and the
    // map still finds, replaces and removes entries correctly once it is
    // large enough to index its keys.
    void manyFields()
    {
        constexpr int count = 40000;
        boost::json::object fields;
        // Every third value is a JSON integer and the rest are strings, so the loop below also
        // confirms integers come back as decimal text, for example k3 giving "3".
        for (int i = 0; i < count; ++i)
            fields[("k" + std::to_string(i))] =
                i % 3 == 0 ? boost::json::value(i) : boost::json::value("v" + std::to_string(i));
        boost::json::object o;
        o["fields"] = std::move(fields);
        Note n = Note::fromJson(o);

        QCOMPARE(n.fields.size(), count);
        int i = 0;
        // Walks every entry against the expected key and value at its position and stops at the
        // first mismatch, naming the index so a large failure stays readable.
        for (const auto &[k, v] : n.fields) {
            if (k != QStringLiteral("k%1").arg(i) ||
                v != (i % 3 == 0 ? QString::number(i) : QStringLiteral("v%1").arg(i)))
                QFAIL(qPrintable(QStringLiteral("entry %1 is %2=%3").arg(i).arg(k, v)));
            ++i;
        }
        QCOMPARE(n.fields.value(QStringLiteral("k39999")), QStringLiteral("39999"));
        QVERIFY(!n.fields.contains(QStringLiteral("k40000")));

        // Setting an existing key replaces its value in place, so the size stays at count.
        n.fields.set(QStringLiteral("k7"), QStringLiteral("seven"));
        QCOMPARE(n.fields.size(), count);
        QVERIFY(n.fields.remove(QStringLiteral("k5")));
        QVERIFY(!n.fields.contains(QStringLiteral("k5")));
        // Entries after a removed one moved; lookups must still land on them.
        QCOMPARE(n.fields.value(QStringLiteral("k6")), QStringLiteral("6"));
        QCOMPARE(n.fields.value(QStringLiteral("k39998")), QStringLiteral("v39998"));
        // A removed key that is set again goes to the end rather than its old slot, as the
        // last-entry check and the JSON key order below both show.
        n.fields.set(QStringLiteral("k5"), QStringLiteral("back"));
        QCOMPARE((n.fields.end() - 1)->second, QStringLiteral("back"));
        QCOMPARE(n.fields.value(QStringLiteral("k7")), QStringLiteral("seven"));

        // The JSON form writes them back in the same order.
        const auto back = n.toJson().at("fields").as_object();
        QCOMPARE(back.size(), size_t(count));
        QCOMPARE(QString::fromStdString(std::string(back.begin()->key())), QStringLiteral("k0"));
        // The last written key is k5 because it was re-added after removal, while k0 still leads.
        QCOMPARE(QString::fromStdString(std::string((back.end() - 1)->key())), QStringLiteral("k5"));
    }

    // A small map and the same entries after growing past its index and
    // shrinking back compare equal: equality is about entries and order.
    void fieldMapEquality()
    {
        // Forty insertions followed by removal of keys 2 to 39 leave keys "0" and "1" in insertion
        // order, the same entries as small, which never grew.
        FieldMap grown;
        for (int i = 0; i < 40; ++i)
            grown.set(QString::number(i), QStringLiteral("x"));
        for (int i = 2; i < 40; ++i)
            QVERIFY(grown.remove(QString::number(i)));
        const FieldMap small{{QStringLiteral("0"), QStringLiteral("x")},
                             {QStringLiteral("1"), QStringLiteral("x")}};
        QVERIFY(grown == small);
        // Changing one value breaks equality, so values matter as well as keys and their order.
        grown.set(QStringLiteral("1"), QStringLiteral("y"));
        QVERIFY(!(grown == small));
        QCOMPARE(grown.value(QStringLiteral("1")), QStringLiteral("y"));
    }

    // Lenient scalar reading does not extend to shape: these rows throw because tagIds is not a
    // list, a link target is a number, or a link rel is a boolean.
    void noteDecodeErrors_data()
    {
        QTest::addColumn<QString>("json");
        QTest::newRow("tagIds text") << R"({"tagIds":"a,b"})";
        QTest::newRow("tagIds map") << R"({"tagIds":{}})";
        QTest::newRow("link target number") << R"({"links":[{"targetNoteId":5}]})";
        QTest::newRow("link rel boolean") << R"({"links":[{"targetNoteId":"a","rel":true}]})";
    }
    void noteDecodeErrors()
    {
        QFETCH(QString, json);
        QVERIFY_THROWS_EXCEPTION(DecodeError, Note::fromJson(obj(json)));
    }

    // Builds a note with every optional part set, checks toJson writes its keys in a fixed order,
    // then decodes through compact text, the form written out, and expects an equal note.
    void noteRoundTripAndKeyOrder()
    {
        Note n = Note::create(QStringLiteral("Title ✓"), QStringLiteral("Body \"quoted\"\n\tline"),
                              {.fields = {{"a", "1"}, {"b", "two"}},
                               .folderId = QStringLiteral("f1"),
                               .kind = NoteKind::Checklist,
                               .parentNoteId = QStringLiteral("p1"),
                               .sortOrder = 3,
                               .tagIds = {"t1", "t2"}});
        n.id = 9;
        n.links = {NoteLink{QStringLiteral("x"), QStringLiteral("see")}};
        // Adding 456 microseconds to a millisecond time gives a value finer than milliseconds, and
        // modifiedAt is one microsecond later, so the round trip is exercised below millisecond
        // precision.
        n.createdAt = isotime::fromMillis(1700000000123) + std::chrono::microseconds(456);
        n.modifiedAt = n.createdAt + std::chrono::microseconds(1);
        n.isLocked = true;
        n.tombstone = true;
        const boost::json::object j = n.toJson();
        QCOMPARE(keysOf(j), (QStringList{"id", "uuid", "title", "body", "folderId", "tagIds", "color",
                                         "isPinned", "isLocked", "createdAt", "modifiedAt", "version",
                                         "hasChecklist", "parentNoteId", "sortOrder", "kind", "fields", "links",
                                         "tombstone", "dirty", "origin"}));
        // Neither hasChecklist nor origin was assigned here: create derives hasChecklist from the
        // Checklist kind and sets origin to local.
        QVERIFY(n.hasChecklist);
        QCOMPARE(n.origin, std::optional<QString>(QStringLiteral("local")));
        // Through the text form, as the store and peers see it.
        const Note back = Note::fromJson(boost::json::parse(json::compact(j)).as_object());
        QVERIFY(back == n);

        // A note with no folder or parent writes those keys as JSON null, and decoding null
        // restores the same empty values.
        Note empty = Note::create(QString(), QString());
        const auto ej = empty.toJson();
        QVERIFY(ej.at("folderId").is_null());
        QVERIFY(ej.at("parentNoteId").is_null());
        QVERIFY(Note::fromJson(ej) == empty);
    }

    // Empty text means Capture and unmatched text Unknown; "capture" matches but "Capture" gives
    // Unknown, while spellings such as "Note", "Bin", "tote", "ZIPLOCK" and "Index" map onto other
    // kinds.
    void kindParsing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::newRow("empty") << "" << int(NoteKind::Capture);
        QTest::newRow("capture") << "capture" << int(NoteKind::Capture);
        QTest::newRow("Capture") << "Capture" << int(NoteKind::Unknown);
        QTest::newRow("UNKNOWN") << "UNKNOWN" << int(NoteKind::Unknown);
        QTest::newRow("note") << "Note" << int(NoteKind::Capture);
        QTest::newRow("Bin") << "Bin" << int(NoteKind::Package);
        QTest::newRow("tote") << "tote" << int(NoteKind::Package);
        QTest::newRow("ZIPLOCK") << "ZIPLOCK" << int(NoteKind::Nest);
        QTest::newRow("Index") << "Index" << int(NoteKind::Catalog);
        QTest::newRow("Flower") << "Flower" << int(NoteKind::Flower);
        QTest::newRow("outside") << "recipe" << int(NoteKind::Unknown);
    }
    void kindParsing()
    {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QCOMPARE(int(notekind::parse(text)), kind);
    }

    // A trimmed title wins; a blank title falls back to the first non-blank body line, trimmed;
    // with neither, the text is Untitled plus the kind name, with bin shown as package. A title of
    // 49 characters keeps 48 and gains an ellipsis, while 48 is left whole.
    void displayTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("trimmed title") << "  Hello  " << "x" << "capture" << "Hello";
        QTest::newRow("first body line")
            << "  " << "\n\n   third line  \nfourth" << "capture" << "third line";
        QTest::newRow("empty capture") << "" << "" << "capture" << "Untitled capture";
        QTest::newRow("empty package") << "" << "" << "bin" << "Untitled package";
        QTest::newRow("48 chars") << QString(48, u'a') << "" << "capture" << QString(48, u'a');
        QTest::newRow("49 chars") << QString(49, u'b') << "" << "capture" << QString(48, u'b') + u'…';
    }
    void displayTitle()
    {
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(QString, kind);
        // create takes only title and body, so kind is assigned afterwards as raw text, the way a
        // decoded note would carry it.
        Note n = Note::create(title, body);
        n.kind = kind;
        QTEST(n.displayTitle(), "expected");
    }

    // isKnowledge is true here for a checklist with a parent and for a root atlas; isMovingPackage
    // for a nest with a parent and a root tote; a root checklist and a root capture are neither.
    void knowledgeAndPackages_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("hasParent");
        QTest::addColumn<bool>("knowledge");
        QTest::addColumn<bool>("moving");
        QTest::newRow("root checklist") << "checklist" << false << false << false;
        QTest::newRow("child checklist") << "checklist" << true << true << false;
        QTest::newRow("child nest") << "nest" << true << false << true;
        QTest::newRow("root atlas") << "atlas" << false << true << false;
        QTest::newRow("root tote") << "tote" << false << false << true;
        QTest::newRow("root capture") << "capture" << false << false << false;
    }
    void knowledgeAndPackages()
    {
        QFETCH(QString, kind);
        QFETCH(bool, hasParent);
        Note n = Note::create(QStringLiteral("t"), QString());
        n.kind = kind;
        if (hasParent)
            n.parentNoteId = QStringLiteral("parent");
        QTEST(n.isKnowledge(), "knowledge");
        QTEST(n.isMovingPackage(), "moving");
    }

    void touchLocal()
    {
        // Starts from version 4, a clean flag and an old modification time, so each effect of
        // touchLocal is visible.
        Note n = Note::fromJson(obj(R"({"version":4,"dirty":false,"modifiedAt":"2020-01-01T00:00:00.000Z"})"));
        n.touchLocal();
        QCOMPARE(n.version, 5);
        QVERIFY(n.dirty);
        // Only requires modifiedAt to have moved past a fixed cutoff later than the old value,
        // which holds when it is set to the current time.
        QVERIFY(n.modifiedAt > isotime::parse("2025-01-01T00:00:00Z").value());
    }

    // Unlike Note, these records throw DecodeError on a present value of the wrong type: text for
    // a number, a number for text or a time, even a whole double such as 1.0 for an integer. A
    // missing uuid, and for schedules a missing noteUuid, also fails, while a null x on a preset
    // is accepted.
    void strictRecords_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("fails");
        QTest::newRow("folder order as text") << "folder" << R"({"uuid":"f","sortOrder":"3"})" << true;
        QTest::newRow("folder without uuid") << "folder" << R"({"name":"x"})" << true;
        QTest::newRow("folder time as number") << "folder" << R"({"uuid":"f","createdAt":5})" << true;
        QTest::newRow("folder minimal") << "folder" << R"({"uuid":"f"})" << false;
        QTest::newRow("tag name as number") << "tag" << R"({"uuid":"t","name":3})" << true;
        QTest::newRow("sprint item not a map") << "sprint" << R"({"uuid":"s","items":[1]})" << true;
        QTest::newRow("sprint items not a list") << "sprint" << R"({"uuid":"s","items":{}})" << true;
        QTest::newRow("sprint index as double") << "sprint" << R"({"uuid":"s","currentIndex":1.0})" << true;
        QTest::newRow("schedule without noteUuid") << "schedule" << R"({"uuid":"s"})" << true;
        QTest::newRow("schedule without uuid") << "schedule" << R"({"noteUuid":"n"})" << true;
        QTest::newRow("schedule days as text") << "schedule" << R"({"uuid":"s","noteUuid":"n","daysOfWeek":["1"]})" << true;
        QTest::newRow("schedule minimal") << "schedule" << R"({"uuid":"s","noteUuid":"n"})" << false;
        QTest::newRow("preset x as text") << "preset" << R"({"uuid":"p","x":"4"})" << true;
        QTest::newRow("preset enabled null") << "preset" << R"({"uuid":"p","x":null})" << false;
    }
    void strictRecords()
    {
        QFETCH(QString, record);
        QFETCH(QString, json);
        QFETCH(bool, fails);
        // Any record name not listed decodes as a LocationPreset; the decoded value is discarded
        // because only throwing matters.
        auto decode = [&] {
            const auto o = obj(json);
            if (record == "folder")
                Folder::fromJson(o);
            else if (record == "tag")
                Tag::fromJson(o);
            else if (record == "sprint")
                Sprint::fromJson(o);
            else if (record == "schedule")
                Schedule::fromJson(o);
            else
                LocationPreset::fromJson(o);
        };
        // A row expected to pass just decodes; an unexpected DecodeError then escapes and Qt Test
        // reports the row as failed.
        if (fails)
            QVERIFY_THROWS_EXCEPTION(DecodeError, decode());
        else
            decode();
    }

    void strictDefaults()
    {
        // An empty object gives a sprint item lasting 600 seconds at order 0.
        const SprintItem item = SprintItem::fromJson(boost::json::object{});
        QCOMPARE(item.noteUuid, QString());
        QCOMPARE(item.durationSeconds, 600);
        QCOMPARE(item.order, 0);

        const Schedule s = Schedule::fromJson(obj(R"({"uuid":"s","noteUuid":"n"})"));
        QVERIFY(!s.triggerMinuteOfDay.has_value());
        QVERIFY(s.isEnabled);

        const LocationPreset p = LocationPreset::fromJson(obj(R"({"uuid":"p","x":40})"));
        QCOMPARE(p.x, 40.0);
        QCOMPARE(p.y, 100.0);
        QCOMPARE(p.width, 320.0);
        QCOMPARE(p.height, 380.0);
        // x was read as the integer 40 yet is written as the double 40.0, so the JSON keeps its
        // number type.
        QCOMPARE(QString::fromStdString(json::compact(p.toJson()["x"])), QStringLiteral("40.0"));

        // Unlike a numeric createdAt, which throws, unparsable time text does not: a folder time
        // falls back to the current time, checked against a fixed cutoff, and sprint startedAt to
        // empty.
        const Folder f = Folder::fromJson(obj(R"({"uuid":"f","createdAt":"garbage"})"));
        QCOMPARE(f.name, QStringLiteral("Untitled"));
        QVERIFY(f.createdAt > isotime::parse("2025-01-01").value());

        const Sprint sp = Sprint::fromJson(obj(R"({"uuid":"s","startedAt":"garbage"})"));
        QVERIFY(!sp.startedAt.has_value());
        QCOMPARE(sp.name, QStringLiteral("Sprint"));
    }

    void strictRoundTrips()
    {
        Sprint s = Sprint::create(QStringLiteral("Deep work"));
        // Items are built positionally as note uuid, duration in seconds and order, matching the
        // fields the defaults test reads.
        s.items = {SprintItem{"n1", 300, 0}, SprintItem{"n2", 90, 1}};
        s.startedAt = isotime::now();
        s.remainingWhenPaused = 42;
        QVERIFY(Sprint::fromJson(s.toJson()) == s);
        QCOMPARE(keysOf(s.toJson()),
                 (QStringList{"id", "uuid", "name", "items", "currentIndex", "isRunning", "isPaused", "startedAt",
                              "currentItemStartedAt", "remainingWhenPaused", "createdAt", "modifiedAt"}));

        // 7 * 60 + 30 = 450 expresses half past seven as minutes since midnight, matching the
        // triggerMinuteOfDay key.
        Schedule sc = Schedule::create(QStringLiteral("Morning"), QStringLiteral("n1"), 7 * 60 + 30, 600,
                                       QStringLiteral("p1"));
        sc.daysOfWeek = {1, 3, 5};
        QVERIFY(Schedule::fromJson(sc.toJson()) == sc);
        QCOMPARE(keysOf(sc.toJson()),
                 (QStringList{"id", "uuid", "name", "noteUuid", "triggerMinuteOfDay", "daysOfWeek",
                              "durationSeconds", "locationPresetId", "arrivalSound", "isEnabled", "createdAt",
                              "modifiedAt"}));

        // Integer literals convert to the double geometry fields, and the fractional 10.5 must
        // survive the round trip exactly.
        const LocationPreset p = LocationPreset::create(QStringLiteral("Top right"), 10.5, 20, 300, 200);
        QVERIFY(LocationPreset::fromJson(p.toJson()) == p);
        QCOMPARE(keysOf(p.toJson()),
                 (QStringList{"id", "uuid", "name", "monitorIndex", "x", "y", "width", "height", "createdAt"}));

        const Folder f = Folder::create(QStringLiteral("Work"));
        QVERIFY(Folder::fromJson(f.toJson()) == f);
        QCOMPARE(keysOf(f.toJson()),
                 (QStringList{"id", "uuid", "name", "parentId", "sortOrder", "createdAt", "modifiedAt"}));

        // Tag is built by decoding because no create is used for it; its output has no modifiedAt
        // key, unlike the other records.
        Tag t = Tag::fromJson(obj(R"({"uuid":"t","name":"red","createdAt":"2024-05-01T10:00:00Z"})"));
        QVERIFY(Tag::fromJson(t.toJson()) == t);
        QCOMPARE(keysOf(t.toJson()), (QStringList{"id", "uuid", "name", "color", "createdAt"}));
    }
};

// QTEST_APPLESS_MAIN runs the tests without a QCoreApplication, which these pure data tests do not
// need.
QTEST_APPLESS_MAIN(TestRecords)
#include "tst_records.moc"
