/*
 * Exercises the knowledge importer from end to end. It takes JSON text, or a boost::json object
 * built in the test, and reads it into a KnowledgeImportDocument. KnowledgeImporter then turns
 * that document into a plan of notes plus a list of warnings. A fault in the whole document is
 * thrown as a KnowledgeImportError, while a fault in one node only drops that node and adds a
 * warning, so most cases check both the planned notes and the exact warnings. The helpers in the
 * anonymous namespace build documents and plan them; the demo document on disk is checked for
 * consistency, applied to a fresh vault through NoteRepository, and fuzzed by random text and
 * value changes.
 */
#include "database/noterepository.h"
#include "import/knowledgeimporter.h"
#include "import/knowledgeimporterror.h"
#include "knowledge/noteops.h"
#include "util/json.h"
#include "util/uuid.h"
#include "vaultfixture.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace tallowick;
namespace bj = boost::json;

namespace {

// Resolved through QFINDTESTDATA in readDemo, so the relative path is searched for in the usual
// test data locations rather than only in the working directory.
const char *kDemoPath = "../../assets/import/tuvo-pipeline-seed.json";

// Builds a root object holding only "format" and "nodes"; callers add "source" or erase "format"
// afterwards to test those headers. The array is moved in, so the caller's array is consumed.
bj::object docOf(bj::array nodes, const char *format = "tallowick.knowledge.v1")
{
    bj::object doc;
    doc["format"] = format;
    doc["nodes"] = std::move(nodes);
    return doc;
}

// Goes through fromMap rather than parseJson, so these cases skip the text parser and hand the
// planner an object directly; each call uses a fresh importer with its default source tag.
KnowledgeImportPlan plan(const bj::object &doc)
{
    return KnowledgeImporter().planFromDocument(KnowledgeImportDocument::fromMap(doc));
}

// One node through a whole plan, so the planner's own rules apply.
Note single(const bj::object &node, const char *source = nullptr)
{
    bj::object doc = docOf(bj::array{node});
    // A null source leaves the header out entirely, which differs from the empty text that
    // sourceIsCopiedIntoFields passes on purpose.
    if (source)
        doc["source"] = source;
    const KnowledgeImportPlan p = plan(doc);
    // qFatal aborts the whole run instead of failing one case, because every caller would
    // otherwise read a note that is not there; the planner's warnings are printed to show why the
    // node was dropped.
    if (p.nodes.size() != 1)
        qFatal("node was not planned: %s", qPrintable(p.warnings.join(u'\n')));
    return p.nodes.first().note;
}

// Returns an empty array when the file cannot be opened; the demo cases that check this assert
// that the text is not empty, since empty text would otherwise just be refused as invalid JSON.
QByteArray readDemo()
{
    QFile f(QFINDTESTDATA(kDemoPath));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Wraps the bytes without copying, so the view is valid only while the QByteArray lives; each use
// here passes it straight into a parsing call while the bytes are still alive.
std::string_view viewOf(const QByteArray &bytes)
{
    return std::string_view(bytes.constData(), size_t(bytes.size()));
}

// What the note repository's import will do for notes the vault does not
// hold yet: a dirty copy through the JSON form, all in one bulk write. Gives
// the number of planned uuids that were already stored (each would be a
// merge, the only way an import makes conflict copies).
} // namespace

// Each private slot is one Qt Test case; a slot ending in _data supplies rows for the slot of the
// same name without the suffix, and QFETCH reads one row per run.
class TestKnowledgeImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs bad text with the expected message. There are three families: text that is
    // not JSON, a root that is not an object, and a header of the wrong JSON type.
    void unreadableDocumentFails_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("not json") << QByteArray("nodes: []") << "knowledge import is not valid JSON";
        QTest::newRow("empty text") << QByteArray("") << "knowledge import is not valid JSON";
        QTest::newRow("truncated") << QByteArray("{\"nodes\": [") << "knowledge import is not valid JSON";
        QTest::newRow("array root") << QByteArray("[{\"uuid\": \"a\"}]")
                                    << "knowledge import root must be object";
        QTest::newRow("text root") << QByteArray("\"hello\"") << "knowledge import root must be object";
        QTest::newRow("null root") << QByteArray("null") << "knowledge import root must be object";
        // A header of the wrong type fails the whole document, unlike a bad node, which is only
        // skipped.
        QTest::newRow("numeric format")
            << QByteArray("{\"format\": 1, \"nodes\": []}") << "\"format\" must be text";
        QTest::newRow("boolean exportedAt")
            << QByteArray("{\"exportedAt\": true}") << "\"exportedAt\" must be text";
        QTest::newRow("list source") << QByteArray("{\"source\": [\"x\"]}") << "\"source\" must be text";
    }
    void unreadableDocumentFails()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        try {
            // The result is discarded: all that matters is whether the call throws or reaches the
            // QFAIL below.
            KnowledgeImporter().planFromJson(viewOf(text));
            QFAIL("the document was planned");
        } catch (const KnowledgeImportError &e) {
            const QString what = QString::fromUtf8(e.what());
            // Both startsWith and contains are accepted because the messages can carry extra text
            // around the expected part: parser detail follows the JSON message, and header
            // messages are prefixed, as the regular expression in
            // mutatedDemoTextIsPlannedOrRejected shows.
            QVERIFY2(what.startsWith(message) || what.contains(message), qPrintable(what));
        }
    }

    void nullHeadersCountAsMissing()
    {
        // An explicit JSON null for each header is read as if the key were absent, with no format,
        // no source and an empty node list. No exception is thrown even though null is not text.
        const KnowledgeImportDocument doc = KnowledgeImportDocument::parseJson(
            std::string_view("{\"format\": null, \"exportedAt\": null, \"source\": null, \"nodes\": null}"));
        QCOMPARE(doc.format, QString());
        QVERIFY(!doc.source);
        QVERIFY(doc.nodes.isEmpty());
    }

    // Rows probe which format names count as supported: the two listed versions pass, while the
    // bare prefix, a different letter case, another format and a missing header do not.
    void formatSupport_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("supported");
        QTest::newRow("v1") << "tallowick.knowledge.v1" << true;
        QTest::newRow("v2") << "tallowick.knowledge.v2" << true;
        QTest::newRow("prefix without dot") << "tallowick.knowledge" << false;
        QTest::newRow("other case") << "Tallowick.knowledge.v1" << false;
        QTest::newRow("other format") << "notes.export.v1" << false;
        QTest::newRow("missing") << "" << false;
    }
    void formatSupport()
    {
        QFETCH(QString, format);
        QFETCH(bool, supported);
        bj::object doc = docOf(bj::array{bj::object{{"uuid", "u-1"}, {"title", "A"}}});
        // The missing row removes the header instead of storing empty text, so absence itself is
        // what gets tested.
        if (format.isEmpty())
            doc.erase("format");
        else
            doc["format"] = json::fromQString(format);
        const KnowledgeImportDocument parsed = KnowledgeImportDocument::fromMap(doc);
        QCOMPARE(parsed.isSupported(), supported);
        // An unknown format is read all the same, with one warning.
        const KnowledgeImportPlan p = KnowledgeImporter().planFromDocument(parsed);
        // The node is planned in every row; support changes only the warnings, not whether nodes
        // are read.
        QCOMPARE(p.nodes.size(), 1);
        // For the missing row the format is empty, so the expected warning reads Unknown format ""
        // followed by the best-effort text.
        const QStringList expected = supported
                                         ? QStringList()
                                         : QStringList{QStringLiteral("Unknown format \"") + format +
                                                       QStringLiteral("\" — attempting best-effort parse")};
        QCOMPARE(p.warnings, expected);
    }

    // Three ways a document ends up with nothing to plan: no nodes key, a nodes value that is an
    // object rather than an array, and an array holding only non-objects.
    void noNodes_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("missing") << QByteArray("{\"format\": \"tallowick.knowledge.v1\"}");
        QTest::newRow("not a list") << QByteArray(
            "{\"format\": \"tallowick.knowledge.v1\", \"nodes\": {\"a\": {}}}");
        QTest::newRow("only non-objects")
            << QByteArray("{\"format\": \"tallowick.knowledge.v1\", \"nodes\": [1, \"x\", null, []]}");
    }
    void noNodes()
    {
        QFETCH(QByteArray, text);
        const KnowledgeImportPlan p = KnowledgeImporter().planFromJson(viewOf(text));
        QVERIFY(p.nodes.isEmpty());
        // All three give the same single warning rather than an exception, so an empty import is
        // still a valid, empty plan.
        QCOMPARE(p.warnings, QStringList{QStringLiteral("No nodes in import document")});
    }

    void nonObjectNodesAreSkippedSilently()
    {
        const QByteArray text(
            "{\"format\": \"tallowick.knowledge.v1\", \"nodes\": "
            "[7, {\"uuid\": \"u-1\", \"title\": \"A\"}, \"x\", {\"uuid\": \"u-2\", \"title\": \"B\"}]}");
        const KnowledgeImportPlan p = KnowledgeImporter().planFromJson(viewOf(text));
        // Non-object entries leave no trace: the two objects are planned in order, and the warning
        // list stays empty.
        QCOMPARE(p.nodes.size(), 2);
        QCOMPARE(p.nodes[1].note.title, QStringLiteral("B"));
        QVERIFY(p.warnings.isEmpty());
    }

    // The later copy of a uuid is dropped and named by its array index, while the first copy keeps
    // its place; u-2, between them, is unaffected.
    void duplicateUuidFirstWins()
    {
        const KnowledgeImportPlan p = plan(docOf(bj::array{
            bj::object{{"uuid", "u-1"}, {"title", "first"}}, bj::object{{"uuid", "u-2"}, {"title", "other"}},
            bj::object{{"uuid", "u-1"}, {"title", "second"}}}));
        QCOMPARE(p.nodes.size(), 2);
        QCOMPARE(p.nodes[0].note.title, QStringLiteral("first"));
        QCOMPARE(p.nodes[1].note.title, QStringLiteral("other"));
        QCOMPARE(p.warnings, QStringList{QStringLiteral("Duplicate uuid u-1 at index 2 — skipped")});
    }

    // Each row puts one key of the wrong type on the middle node. withUuid decides whether that
    // node also brings its own uuid, because some values, such as times, are only read for nodes
    // that have one.
    void failingNodeIsSkipped_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("withUuid");
        QTest::newRow("numeric title") << "title" << QByteArray("5") << true;
        QTest::newRow("list body") << "body" << QByteArray("[]") << true;
        QTest::newRow("numeric uuid") << "uuid" << QByteArray("7") << false;
        QTest::newRow("numeric kind") << "kind" << QByteArray("3") << true;
        QTest::newRow("boolean origin") << "origin" << QByteArray("false") << true;
        QTest::newRow("numeric parentNoteId") << "parentNoteId" << QByteArray("1") << true;
        QTest::newRow("numeric parentId") << "parentId" << QByteArray("1") << true;
        QTest::newRow("text sortOrder") << "sortOrder" << QByteArray("\"3\"") << true;
        // A fractional sortOrder fails even on a node without a uuid, so the integer check does
        // not depend on the uuid.
        QTest::newRow("fractional sortOrder") << "sortOrder" << QByteArray("1.5") << false;
        QTest::newRow("text version") << "version" << QByteArray("\"2\"") << true;
        // A numeric createdAt fails here because the node has a uuid; lenientValuesDoNotFail shows
        // the same value ignored on a node without one.
        QTest::newRow("numeric createdAt") << "createdAt" << QByteArray("5") << true;
        QTest::newRow("text tagIds") << "tagIds" << QByteArray("\"a\"") << true;
        QTest::newRow("object tags") << "tags" << QByteArray("{}") << false;
        QTest::newRow("numeric legacy_id") << "legacy_id" << QByteArray("3") << true;
        QTest::newRow("numeric legacyId") << "legacyId" << QByteArray("3") << false;
        // Values inside object link entries are type-checked, so a wrong-typed target or rel fails
        // the node; non-object entries are only skipped, as tagsAndLinks shows.
        QTest::newRow("numeric link target") << "links" << QByteArray("[{\"targetNoteId\": 5}]") << true;
        QTest::newRow("numeric link rel") << "links" << QByteArray("[{\"rel\": 5}]") << false;
    }
    void failingNodeIsSkipped()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, value);
        QFETCH(bool, withUuid);
        bj::object bad{{"title", "bad"}};
        if (withUuid)
            bad["uuid"] = "u-bad";
        // The key is set last, so in the numeric uuid row that value is the only uuid the node
        // has.
        bad[key.toStdString()] = bj::parse(viewOf(value));
        const KnowledgeImportPlan p =
            plan(docOf(bj::array{bj::object{{"uuid", "u-0"}, {"title", "before"}}, bad,
                                 bj::object{{"uuid", "u-2"}, {"title", "after"}}}));
        QCOMPARE(p.nodes.size(), 2);
        QCOMPARE(p.nodes[0].note.title, QStringLiteral("before"));
        QCOMPARE(p.nodes[1].note.title, QStringLiteral("after"));
        // A single warning shows that the failure is reported once and that the neighbours add
        // nothing; the index is 1 because the bad node is the second entry in the array.
        QCOMPARE(p.warnings.size(), 1);
        QVERIFY2(p.warnings[0].startsWith(QStringLiteral("Node index 1 failed: ")),
                 qPrintable(p.warnings[0]));
        // Requires text after the prefix, so the warning names the actual problem rather than
        // ending at the colon.
        QVERIFY2(p.warnings[0].size() > QStringLiteral("Node index 1 failed: ").size(), "the error is named");
    }

    void lenientValuesDoNotFail()
    {
        // Links and fields of the wrong shape are ignored; times are only read
        // for nodes that bring their own uuid.
        const Note n = single(bj::object{{"title", "t"},
                                         {"links", "not a list"},
                                         {"fields", bj::array{1}},
                                         {"createdAt", 5},
                                         {"version", "x"},
                                         {"tagIds", nullptr},
                                         {"tags", bj::array{"z"}}});
        QVERIFY(n.links.isEmpty());
        QVERIFY(n.fields.isEmpty());
        // A version of the wrong type falls back to 1 instead of failing the node, because this
        // node has no uuid.
        QCOMPARE(n.version, qint64(1));
        // A null tagIds counts as absent, so the "tags" list is used in its place.
        QCOMPARE(n.tagIds, QStringList{QStringLiteral("z")});
    }

    void nodeWithoutUuidIsNew()
    {
        const auto before = isotime::now();
        const Note n = single(bj::object{{"kind", "flower"}});
        QCOMPARE(n.title, QStringLiteral("Imported node"));
        QCOMPARE(n.body, QString());
        // A generated uuid has 36 characters with a 4 at position 14, the version digit of a
        // random UUID, so a node without a uuid gets a fresh one.
        QCOMPARE(n.uuid.size(), 36);
        QCOMPARE(n.uuid.at(14), QChar(u'4'));
        QCOMPARE(n.version, qint64(1));
        QVERIFY(n.dirty);
        // createdAt is taken while planning, so it is not earlier than the time read before the
        // call, and modifiedAt equals it exactly.
        QVERIFY(n.createdAt >= before);
        QCOMPARE(n.modifiedAt, n.createdAt);
        QCOMPARE(n.kind, QStringLiteral("flower"));
        // The default importer sets its own origin on nodes that give none;
        // importerSourceTagIsTheDefaultOrigin shows that this tag comes from the constructor.
        QCOMPARE(n.origin, std::optional<QString>(QStringLiteral("seed:tuvo-pipeline")));
        // An empty uuid text is the same as none.
        QCOMPARE(single(bj::object{{"uuid", ""}, {"title", "x"}}).uuid.size(), 36);
    }

    void nodeWithUuid()
    {
        const Note n =
            single(bj::object{{"uuid", "u-7"},
                              {"parentNoteId", "p-1"},
                              {"kind", "checklist"},
                              {"title", "List"},
                              {"body", "- [ ] a"},
                              {"sortOrder", 3},
                              {"origin", "elsewhere"},
                              {"createdAt", "2026-01-02T03:04:05.000Z"},
                              {"modifiedAt", "2026-01-03T00:00:00.123456Z"},
                              {"version", 9},
                              {"tagIds", bj::array{"t"}},
                              {"links", bj::array{bj::object{{"targetNoteId", "x"}, {"rel", "see-also"}}}},
                              {"fields", bj::object{{"n", 12}, {"b", true}, {"z", nullptr}}}});
        QCOMPARE(n.uuid, QStringLiteral("u-7"));
        QCOMPARE(n.parentNoteId, std::optional<QString>(QStringLiteral("p-1")));
        QCOMPARE(n.kind, QStringLiteral("checklist"));
        // hasChecklist is not in the input; the planner sets it for this checklist node.
        QVERIFY(n.hasChecklist);
        QCOMPARE(n.title, QStringLiteral("List"));
        QCOMPARE(n.body, QStringLiteral("- [ ] a"));
        QCOMPARE(n.sortOrder, qint64(3));
        QCOMPARE(n.origin, std::optional<QString>(QStringLiteral("elsewhere")));
        // Both the millisecond and the microsecond time forms survive a round trip through
        // isotime::format, so the planner keeps the precision it was given.
        QCOMPARE(isotime::format(n.createdAt), std::string("2026-01-02T03:04:05.000Z"));
        QCOMPARE(isotime::format(n.modifiedAt), std::string("2026-01-03T00:00:00.123456Z"));
        QCOMPARE(n.version, qint64(9));
        QCOMPARE(n.tagIds, QStringList{QStringLiteral("t")});
        QCOMPARE(n.links, (QList<NoteLink>{NoteLink{QStringLiteral("x"), QStringLiteral("see-also")}}));
        // Field values of any JSON type become text: 12 becomes "12", true becomes "true" and null
        // becomes the word "null".
        QCOMPARE(n.fields, (FieldMap{{QStringLiteral("n"), QStringLiteral("12")},
                                     {QStringLiteral("b"), QStringLiteral("true")},
                                     {QStringLiteral("z"), QStringLiteral("null")}}));
        QVERIFY(n.dirty);
        // id stays 0 in a plan; demoDocumentAppliesIntoEmptyVault checks for ids above zero only
        // after the notes are stored.
        QCOMPARE(n.id, qint64(0));
        // Colour and the flags are not taken from the node; these are the values every planned
        // note starts with.
        QCOMPARE(n.color, QStringLiteral("#FFF9C4"));
        QVERIFY(!n.isPinned && !n.isLocked && !n.tombstone && !n.folderId);
    }

    void timesFallBackToNow()
    {
        const auto before = isotime::now();
        // An unreadable time on a node with a uuid falls back to now instead of failing the node,
        // unlike a numeric time, which fails it.
        const Note n = single(bj::object{{"uuid", "u-1"}, {"title", "t"}, {"createdAt", "yesterday-ish"}});
        const auto after = isotime::now();
        QVERIFY(n.createdAt >= before && n.createdAt <= after);
        QVERIFY(n.modifiedAt >= before && n.modifiedAt <= after);
        // Version defaults to 1 when the node gives none.
        QCOMPARE(n.version, qint64(1));
    }

    // The title is blank in every row. It is replaced only when the body is blank as well, using
    // the kind's name after aliasing ("Bin" becomes package), or capture when no kind is given.
    void untitledRule_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("title");
        QTest::newRow("flower") << "flower"
                                << ""
                                << "Untitled flower";
        QTest::newRow("blank body") << "flower"
                                    << " \n\t"
                                    << "Untitled flower";
        QTest::newRow("alias kind") << "Bin"
                                    << ""
                                    << "Untitled package";
        QTest::newRow("no kind") << ""
                                 << ""
                                 << "Untitled capture";
        QTest::newRow("body present") << "flower"
                                      << "b"
                                      << "";
    }
    void untitledRule()
    {
        QFETCH(QString, kind);
        QFETCH(QString, body);
        QFETCH(QString, title);
        bj::object node{{"uuid", "u-1"}, {"title", "  "}, {"body", json::fromQString(body)}};
        if (!kind.isEmpty())
            node["kind"] = json::fromQString(kind);
        const Note n = single(node);
        // An empty expected title means the blank title is kept as given, two spaces, because the
        // body is not blank.
        QCOMPARE(n.title, title.isEmpty() ? QStringLiteral("  ") : title);
    }

    // parentNoteId takes precedence over parentId, but a null parentNoteId counts as absent, so
    // parentId is used instead.
    void parentAlternative_data()
    {
        QTest::addColumn<QByteArray>("node");
        QTest::addColumn<QString>("parent");
        QTest::newRow("parentId alone") << QByteArray("{\"parentId\": \"B\"}") << "B";
        QTest::newRow("both: parentNoteId wins")
            << QByteArray("{\"parentNoteId\": \"A\", \"parentId\": \"B\"}") << "A";
        QTest::newRow("null parentNoteId")
            << QByteArray("{\"parentNoteId\": null, \"parentId\": \"B\"}") << "B";
        QTest::newRow("neither") << QByteArray("{}") << "";
    }
    void parentAlternative()
    {
        QFETCH(QByteArray, node);
        QFETCH(QString, parent);
        bj::object o = bj::parse(viewOf(node)).as_object();
        o["title"] = "t";
        const Note n = single(o);
        QCOMPARE(n.parentNoteId.value_or(QString()), parent);
        // An empty expected parent means no parent at all, not a parent with an empty id.
        QCOMPARE(n.parentNoteId.has_value(), !parent.isEmpty());
    }

    void tagsAndLinks()
    {
        const Note n = single(bj::object{
            {"uuid", "u-1"},
            {"title", "t"},
            {"tags", bj::array{1, "a"}},
            {"links", bj::array{bj::object{{"targetNoteId", "x"}}, 5, "y", bj::object{{"rel", "parent"}}}}});
        // Tag entries of any JSON type are turned into text, so the number 1 becomes "1".
        QCOMPARE(n.tagIds, (QStringList{"1", "a"}));
        // A link without a rel gets related. The entries 5 and "y" are dropped because they are
        // not objects, and a link without a target keeps an empty target.
        QCOMPARE(n.links, (QList<NoteLink>{NoteLink{QStringLiteral("x"), QStringLiteral("related")},
                                           NoteLink{QString(), QStringLiteral("parent")}}));
        // "tagIds" present wins over "tags".
        QCOMPARE(single(bj::object{{"title", "t"}, {"tagIds", bj::array{}}, {"tags", bj::array{"x"}}}).tagIds,
                 QStringList());
    }

    // The rows show how legacy_id in fields, the node keys legacy_id and legacyId, and the uuid
    // interact. With a uuid, an existing value in fields is kept and empty text is not added.
    // Without one, the node key overwrites fields, even with empty text. legacy_id is read before
    // legacyId, and a null counts as absent.
    void legacyId_data()
    {
        QTest::addColumn<QByteArray>("node");
        QTest::addColumn<QString>("expected"); // "-" for no legacy_id field
        QTest::newRow("uuid: fields win")
            << QByteArray("{\"uuid\": \"u\", \"fields\": {\"legacy_id\": \"A\"}, \"legacyId\": \"B\"}")
            << "A";
        QTest::newRow("no uuid: node key wins")
            << QByteArray("{\"fields\": {\"legacy_id\": \"A\"}, \"legacyId\": \"B\"}") << "B";
        QTest::newRow("uuid: added when absent")
            << QByteArray("{\"uuid\": \"u\", \"legacy_id\": \"L\"}") << "L";
        QTest::newRow("uuid: empty not added") << QByteArray("{\"uuid\": \"u\", \"legacy_id\": \"\"}") << "-";
        QTest::newRow("no uuid: empty key replaces")
            << QByteArray("{\"fields\": {\"legacy_id\": \"A\"}, \"legacy_id\": \"\"}") << "";
        QTest::newRow("first key wins")
            << QByteArray("{\"uuid\": \"u\", \"legacy_id\": \"L\", \"legacyId\": \"M\"}") << "L";
        QTest::newRow("null first key") << QByteArray("{\"legacy_id\": null, \"legacyId\": \"M\"}") << "M";
        QTest::newRow("none") << QByteArray("{\"uuid\": \"u\"}") << "-";
    }
    void legacyId()
    {
        QFETCH(QByteArray, node);
        QFETCH(QString, expected);
        bj::object o = bj::parse(viewOf(node)).as_object();
        o["title"] = "t";
        const Note n = single(o);
        const auto got = n.fields.get(QStringLiteral("legacy_id"));
        // "-" stands for no legacy_id field at all, which keeps it apart from a field holding
        // empty text.
        if (expected == QLatin1String("-"))
            QVERIFY(!got);
        else
            QCOMPARE(got, std::optional<QString>(expected));
    }

    void sourceIsCopiedIntoFields()
    {
        const Note plain = single(bj::object{{"uuid", "u-1"}, {"title", "t"}}, "export from laptop");
        QCOMPARE(plain.fields.get(QStringLiteral("import_source")),
                 std::optional<QString>(QStringLiteral("export from laptop")));
        // A node's own import_source field is kept in place of the document's source.
        const Note own = single(bj::object{{"title", "t"}, {"fields", bj::object{{"import_source", "mine"}}}},
                                "export from laptop");
        QCOMPARE(own.fields.get(QStringLiteral("import_source")),
                 std::optional<QString>(QStringLiteral("mine")));
        // Empty source text adds no field at all.
        QVERIFY(!single(bj::object{{"title", "t"}}, "").fields.contains(QStringLiteral("import_source")));
    }

    // The text given to the importer's constructor becomes the origin of nodes that carry none, in
    // place of the default tag.
    void importerSourceTagIsTheDefaultOrigin()
    {
        const bj::object doc = docOf(bj::array{bj::object{{"uuid", "u-1"}, {"title", "t"}}});
        const KnowledgeImportPlan p = KnowledgeImporter(QStringLiteral("import:file"))
                                          .planFromDocument(KnowledgeImportDocument::fromMap(doc));
        QCOMPARE(p.nodes.first().note.origin, std::optional<QString>(QStringLiteral("import:file")));
    }

    void missingParentsAndWarningOrder()
    {
        // Puts every kind of node problem into one document, to pin down both which nodes survive
        // and the order of the warnings.
        bj::object doc = docOf(
            bj::array{bj::object{{"uuid", "c-1"}, {"parentNoteId", "later"}, {"title", "child"}},
                      bj::object{{"uuid", "o-1"}, {"parentId", "elsewhere"}, {"body", "\n  orphan body\n"}},
                      bj::object{{"uuid", "c-1"}, {"title", "dup"}},
                      bj::object{{"uuid", "broken"}, {"title", 1}},
                      bj::object{{"uuid", "c-2"}, {"parentNoteId", "broken"}, {"title", "lost"}},
                      bj::object{{"uuid", "later"}, {"title", "parent"}},
                      bj::object{{"uuid", "c-3"}, {"parentNoteId", ""}, {"title", "empty parent"}}},
            "legacy");
        const KnowledgeImportPlan p = plan(doc);
        QStringList titles;
        for (const auto &n : p.nodes)
            titles.append(n.note.displayTitle());
        // The untitled node shows as orphan body, taken from its body text by displayTitle. c-2
        // survives even though its parent failed, and an empty parentNoteId draws no warning.
        QCOMPARE(titles, (QStringList{"child", "orphan body", "lost", "parent", "empty parent"}));
        // Format, duplicate and node failure are reported in document order while reading, and
        // missing parents only after every node is known; this is why later, which comes after its
        // child, draws no warning.
        const QStringList expected{
            QStringLiteral("Unknown format \"legacy\" — attempting best-effort parse"),
            QStringLiteral("Duplicate uuid c-1 at index 2 — skipped"),
            QStringLiteral("Node index 3 failed: \"title\" must be text, found an integer"),
            QStringLiteral("Parent elsewhere missing for o-1 (orphan body) — orphan until present"),
            QStringLiteral("Parent broken missing for c-2 (lost) — orphan until present"),
        };
        QCOMPARE(p.warnings, expected);
        // Orphans stay in the plan with their parent id unchanged.
        QCOMPARE(p.nodes[1].note.parentNoteId, std::optional<QString>(QStringLiteral("elsewhere")));
    }

    // Checks the demo document for internal consistency, so an edit that breaks a reference, a
    // kind or a section index is caught.
    void demoDocumentPlansCleanly()
    {
        const QByteArray text = readDemo();
        QVERIFY2(!text.isEmpty(), "demo document not found");
        const KnowledgeImportDocument doc = KnowledgeImportDocument::parseJson(viewOf(text));
        QCOMPARE(doc.format, QStringLiteral("tallowick.knowledge.v1"));
        const KnowledgeImportPlan p = KnowledgeImporter().planFromDocument(doc);
        QCOMPARE(p.warnings, QStringList());
        QCOMPARE(p.nodes.size(), doc.nodes.size());
        QVERIFY(p.nodes.size() >= 30 && p.nodes.size() <= 60);

        QHash<QString, const Note *> byUuid;
        for (const auto &node : p.nodes)
            byUuid.insert(node.note.uuid, &node.note);
        // Equal sizes show the demo has no repeated uuid, because a repeat would collapse into one
        // hash entry.
        QCOMPARE(byUuid.size(), p.nodes.size());

        QSet<QString> kinds;
        QSet<QString> sectionized;
        QHash<QString, QList<const Note *>> sectionsByParent;
        int linked = 0;
        int tagged = 0;
        for (const auto &node : p.nodes) {
            const Note &n = node.note;
            kinds.insert(notekind::name(n.noteKind()));
            QCOMPARE(n.kind, notekind::name(n.noteKind())); // no aliases left in the plan
            QVERIFY2(n.isKnowledge(), qPrintable(n.title));
            QVERIFY2(!n.title.trimmed().isEmpty(), qPrintable(n.uuid));
            // Every creation time lies in one fixed month, so the times are read from the file
            // rather than replaced by now.
            QVERIFY(isotime::format(n.createdAt).starts_with("2026-03-"));
            if (n.parentNoteId)
                QVERIFY2(byUuid.contains(*n.parentNoteId), qPrintable(n.title));
            for (const NoteLink &l : n.links)
                QVERIFY2(byUuid.contains(l.targetNoteId), qPrintable(n.title));
            linked += n.links.isEmpty() ? 0 : 1;
            tagged += n.tagIds.isEmpty() ? 0 : 1;
            if (n.noteKind() == NoteKind::Section)
                sectionsByParent[*n.parentNoteId].append(&n);
            if (n.noteKind() == NoteKind::Distill) {
                // Either already sectionized, with an index checked below, or
                // still whole, with the four headings.
                if (n.body.contains(QStringLiteral("## Sections")))
                    sectionized.insert(n.uuid);
                else
                    for (const char *h : {"## Job\n", "## Map\n", "## How\n", "## Never\n"})
                        QVERIFY2(n.body.contains(QLatin1String(h)), qPrintable(n.title));
            }
        }
        // The demo must contain each of these eight kinds and no others, so every kind can be
        // tried from it.
        const QSet<QString> every{"atlas",   "flower",    "distill", "section",
                                  "catalog", "checklist", "capture", "conflict"};
        QCOMPARE(kinds, every);
        QVERIFY(linked >= 2);
        // Every node in the demo carries at least one tag.
        QVERIFY(tagged == p.nodes.size());
        // Sections are numbered 1, 2, ... under each distill, in sort order,
        // and the distill's index lists them in that order.
        QVERIFY(!sectionsByParent.isEmpty());
        // The distills whose body has a Sections index are exactly the parents of sections,
        // checked in both directions.
        QCOMPARE(QSet<QString>(sectionsByParent.keyBegin(), sectionsByParent.keyEnd()), sectionized);
        for (auto it = sectionsByParent.cbegin(); it != sectionsByParent.cend(); ++it) {
            QList<const Note *> sections = it.value();
            std::sort(sections.begin(), sections.end(),
                      [](const Note *a, const Note *b) { return a->sortOrder < b->sortOrder; });
            const Note *parent = byUuid.value(it.key());
            QCOMPARE(parent->noteKind(), NoteKind::Distill);
            QString index = QStringLiteral("## Sections");
            for (qsizetype i = 0; i < sections.size(); ++i) {
                // Worked example: three sections sorted by sortOrder must carry section_index 1, 2
                // and 3, and their parent's body must end with the heading followed by one dash
                // line per title in that order.
                QCOMPARE(sections[i]->fields.value(QStringLiteral("section_index")), QString::number(i + 1));
                index += QStringLiteral("\n- ") + sections[i]->title;
            }
            QVERIFY2(parent->body.endsWith(index), qPrintable(parent->title));
        }
    }

    // The demo is there to be tried: its whole distills sectionize into the
    // four headings and its conflict copy restores to the preserved text.
    void demoFaceActionsWork()
    {
        const KnowledgeImportPlan p = KnowledgeImporter().planFromJson(viewOf(readDemo()));
        int whole = 0;
        int conflicts = 0;
        for (const auto &node : p.nodes) {
            // Works on a copy of each note, so sectionize and restoreAsCapture change the copy and
            // leave the plan untouched.
            Note n = node.note;
            if (n.noteKind() == NoteKind::Distill && !n.body.contains(QStringLiteral("## Sections"))) {
                const SectionizeResult r = NoteOps::sectionize(n, 0);
                QStringList titles;
                for (const Note &c : r.children)
                    titles.append(c.title);
                // The children follow the four headings in body order.
                QCOMPARE(titles, (QStringList{"Job", "Map", "How", "Never"}));
                ++whole;
            }
            if (n.noteKind() == NoteKind::Conflict) {
                // Restoring turns the conflict copy back into a capture whose body starts with the
                // preserved headings, and drops its conflict_of field.
                QVERIFY(NoteOps::restoreAsCapture(n));
                QVERIFY(n.body.startsWith(QStringLiteral("## Job")));
                QVERIFY(!n.fields.contains(QStringLiteral("conflict_of")));
                ++conflicts;
            }
        }
        QVERIFY(whole >= 2);
        // The demo holds exactly one conflict copy.
        QCOMPARE(conflicts, 1);
    }

    void demoDocumentAppliesIntoEmptyVault()
    {
        const KnowledgeImportPlan p = KnowledgeImporter().planFromJson(viewOf(readDemo()));
        QVERIFY(!p.nodes.isEmpty());
        VaultFixture vault;
        // The fixture starts from an empty database, which is what makes the no-merge expectation
        // below hold.
        QCOMPARE(vault.db->noteCount(), 0);
        // No planned uuid is stored yet, so nothing is merged and no conflict
        // copy can arise.
        NoteRepository repository(*vault.db);
        QVERIFY(repository.applyImportPlan(p).isEmpty());
        // Reopening makes the checks below read the notes back from the database.
        vault.reopen();
        QCOMPARE(vault.db->noteCount(), p.nodes.size());
        int roots = 0;
        for (const auto &node : p.nodes) {
            const NotePtr stored = vault.db->noteByUuid(node.note.uuid);
            QVERIFY(stored);
            QCOMPARE(stored->kind, node.note.kind);
            QCOMPARE(stored->title, node.note.title);
            QCOMPARE(stored->parentNoteId, node.note.parentNoteId);
            // Imported notes stay dirty after storing, so they remain marked as changed.
            QVERIFY(stored->dirty);
            QVERIFY(stored->id > 0);
            // Each stored parent reference must resolve to a stored note.
            if (stored->parentNoteId)
                QVERIFY(vault.db->noteByUuid(*stored->parentNoteId));
            else
                ++roots;
        }
        // The demo has exactly two root nodes.
        QCOMPARE(roots, 2);
        // Applying the same plan again merges every node into itself: no copies.
        NoteRepository again(*vault.db);
        QVERIFY(again.applyImportPlan(p).isEmpty());
        // The count is unchanged, so the second apply updated notes in place instead of adding
        // any.
        QCOMPARE(vault.db->noteCount(), p.nodes.size());
    }

    // Damaged copies of the demo document are either planned or refused
    // with a message; nothing else may happen (sanitizers watch for the rest).
    void mutatedDemoTextIsPlannedOrRejected()
    {
        const QByteArray original = readDemo();
        QVERIFY(!original.isEmpty());
        // A fixed seed makes all 400 rounds repeat the same changes on every run, so a failure can
        // be reproduced.
        QRandomGenerator rng(0x7ed5eed);
        // Inserted and overwritten bytes come from JSON punctuation, digits, the letters of the
        // literals, a space, a backslash and x, so most changes yield text that is close to valid
        // JSON.
        const QByteArray alphabet("{}[]\":,0123456789-.tfnul \\x");
        // The only refusals the importer defines: unreadable text, a root
        // that is not an object, and a header or node value of the wrong type.
        const QRegularExpression defined(QStringLiteral(
            R"(^(knowledge import is not valid JSON: .+|knowledge import root must be object|)"
            R"(knowledge import "\w+" must be text, found [a-z ]+|"\w+" must be [a-z ]+, found [a-z ]+)$)"));
        int planned = 0;
        int rejected = 0;
        for (int round = 0; round < 400; ++round) {
            QByteArray text = original;
            // One to three edits per round, each one of: delete up to eight bytes, insert one
            // byte, overwrite one byte, or truncate at the chosen position.
            const int edits = 1 + int(rng.bounded(3));
            for (int e = 0; e < edits; ++e) {
                const int at = int(rng.bounded(text.size()));
                switch (rng.bounded(4)) {
                case 0:
                    text.remove(at, 1 + int(rng.bounded(8)));
                    break;
                case 1:
                    text.insert(at, alphabet.at(int(rng.bounded(alphabet.size()))));
                    break;
                case 2:
                    text[at] = alphabet.at(int(rng.bounded(alphabet.size())));
                    break;
                default:
                    text.truncate(at);
                    break;
                }
            }
            try {
                // Any plan counts as planned, whatever warnings it carries.
                KnowledgeImporter().planFromJson(viewOf(text));
                ++planned;
            } catch (const KnowledgeImportError &e) {
                const QString what = QString::fromUtf8(e.what());
                QVERIFY2(defined.match(what).hasMatch(), qPrintable(what));
                ++rejected;
            }
        }
        // A planner that refused everything, or accepted everything, would
        // pass a loop that only counts outcomes; both must occur.
        QVERIFY2(planned > 0, "no damaged copy was planned");
        QVERIFY2(rejected > 0, "no damaged copy was rejected");
    }

    // Every node key given every JSON type: the node is planned or skipped
    // with its own warning; the document never fails.
    void mutatedDemoValuesArePlannedOrSkipped()
    {
        // Parses the demo once; each case below changes one value in a fresh copy of the parsed
        // object.
        const bj::object original = bj::parse(viewOf(readDemo())).as_object();
        const qsizetype count = qsizetype(original.at("nodes").as_array().size());
        const char *keys[] = {"uuid",      "parentNoteId", "parentId",  "kind",       "title",   "body",
                              "sortOrder", "origin",       "createdAt", "modifiedAt", "version", "tagIds",
                              "tags",      "links",        "fields",    "legacy_id",  "legacyId"};
        // One value of each JSON kind: null, an integer, a fraction, a boolean, text, a mixed
        // array, an object, and an array holding a link with a numeric target.
        const bj::value values[] = {nullptr,
                                    7,
                                    -1.5,
                                    true,
                                    "text",
                                    bj::array{1, bj::object{}},
                                    bj::object{{"k", 1}},
                                    bj::array{bj::object{{"targetNoteId", 1}}}};
        // Only every eighth node is changed, which keeps the number of cases small while still
        // covering nodes across the document.
        for (qsizetype i = 0; i < count; i += 8) {
            for (const char *key : keys) {
                for (const bj::value &v : values) {
                    bj::object doc = original;
                    doc["nodes"].as_array()[size_t(i)].as_object()[key] = v;
                    const KnowledgeImportPlan p = plan(doc);
                    // A node counts as skipped only if a failure warning names its own index;
                    // other warnings, such as a missing parent after a changed uuid, do not change
                    // the expected count.
                    const QString failed = QStringLiteral("Node index %1 failed: ").arg(i);
                    const bool skipped = std::any_of(p.warnings.cbegin(), p.warnings.cend(),
                                                     [&](const QString &w) { return w.startsWith(failed); });
                    // At most the changed node may disappear, so a bad value never removes a
                    // neighbour or fails the whole document.
                    QVERIFY2(p.nodes.size() == count - (skipped ? 1 : 0),
                             qPrintable(QStringLiteral("%1 = %2").arg(
                                 QLatin1String(key), QString::fromStdString(json::compact(v)))));
                }
            }
        }
    }
};

// QTEST_APPLESS_MAIN runs the slots without creating an application object, because these cases
// need neither an event loop nor widgets.
QTEST_APPLESS_MAIN(TestKnowledgeImport)
#include "tst_knowledgeimport.moc"
