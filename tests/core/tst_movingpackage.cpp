/*
 * Unit tests that pin how MovingPackage reads a vessel note's body, fields and kind, and how its
 * static builders shape new root and nest notes. Each data-driven case pairs a _data table with a
 * slot that fetches its columns and builds a fresh note through vesselNote, so cases share no
 * state. Several tests keep the shared NotePtr and change the note afterwards. These tests check
 * that a MovingPackage reads the live note rather than a snapshot, and that its write methods edit
 * that same note in place.
 */
#include "moving/movingpackage.h"
#include "util/isotime.h"

#include <QTest>

using namespace tallowick;

namespace {

// Builds a note through Note::create with the given kind and fields and wraps it in a shared
// pointer. MovingPackage is constructed from a NotePtr, and several tests edit the note through
// that same pointer afterwards.
NotePtr vesselNote(NoteKind kind, FieldMap fields, const QString &title = QString(),
                   const QString &body = QString())
{
    NoteCreateOptions o;
    o.kind = kind;
    o.fields = std::move(fields);
    return std::make_shared<Note>(Note::create(title, body, std::move(o)));
}

// Collects field names in the map's iteration order, so a comparison checks both which fields were
// written and the order the builders wrote them in.
QStringList fieldKeys(const Note &n)
{
    QStringList keys;
    for (const auto &[k, v] : n.fields)
        keys.append(k);
    return keys;
}

} // namespace

class TestMovingPackage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readItems_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("bullets, blanks, spaces")
            << QStringLiteral("- cups\n*  plates\n\n\u2022 forks ") << QStringList{"cups", "plates", "forks"};
        QTest::newRow("only one bullet removed") << QStringLiteral("--dash") << QStringList{"-dash"};
        QTest::newRow("bullet after a space stays") << QStringLiteral("  - kept") << QStringList{"- kept"};
        QTest::newRow("bullet alone is blank") << QStringLiteral("-\n*\t\nmug") << QStringList{"mug"};
        QTest::newRow("plain and crlf")
            << QStringLiteral("lamp\r\n  cable  \r\n") << QStringList{"lamp", "cable"};
        QTest::newRow("empty body") << QString() << QStringList{};
        QTest::newRow("inner dash kept") << QStringLiteral("USB-C cable") << QStringList{"USB-C cable"};
    }
    // Only the body matters here; the empty field map and fixed title keep the other accessors out
    // of the comparison.
    void readItems()
    {
        QFETCH(QString, body);
        QFETCH(QStringList, items);
        QCOMPARE(MovingPackage(vesselNote(NoteKind::Package, {}, "Bin1", body)).items(), items);
    }

    // The photos field is read in several shapes. A JSON array keeps its non-empty entries and
    // turns the number 3 into "3". A pipe list drops its trailing empty piece. A JSON object or
    // JSON string gives no photos, while a bare path that is not JSON counts as one photo.
    // "absent" and "empty" differ only in whether the key is set, and both yield an empty list.
    void readPhotos_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QStringList>("photos");
        QTest::newRow("absent") << QString() << false << QStringList{};
        QTest::newRow("empty") << QString() << true << QStringList{};
        QTest::newRow("array with blank and number")
            << QStringLiteral("[\"/p/a.jpg\",\"\",3]") << true << QStringList{"/p/a.jpg", "3"};
        QTest::newRow("pipe separated")
            << QStringLiteral("/p/a.jpg|/p/b.jpg|") << true << QStringList{"/p/a.jpg", "/p/b.jpg"};
        QTest::newRow("json object") << QStringLiteral("{\"a\":\"b\"}") << true << QStringList{};
        QTest::newRow("json text") << QStringLiteral("\"x.jpg\"") << true << QStringList{};
        QTest::newRow("single path") << QStringLiteral("x.jpg") << true << QStringList{"x.jpg"};
    }
    // The present flag decides whether the key exists at all, so an unset field and a field set to
    // an empty string are checked as separate cases.
    void readPhotos()
    {
        QFETCH(QString, field);
        QFETCH(bool, present);
        QFETCH(QStringList, photos);
        FieldMap f;
        if (present)
            f.set("photos", field);
        QCOMPARE(MovingPackage(vesselNote(NoteKind::Package, f)).photos(), photos);
    }

    // With a positive number, the kind gets its first letter upper-cased and the number appended:
    // bin with 3 gives Bin3, and ziPlock keeps its inner capital as ZiPlock1. An empty kind falls
    // back to pkg. With zero or a negative number, the trimmed title wins if non-empty; otherwise
    // the capitalised kind stands alone, so bin with -2 and no title gives Bin.
    void defaultPath_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("path");
        QTest::newRow("bin 3") << "bin" << qint64(3) << "ignored"
                               << "Bin3";
        QTest::newRow("tote 12") << "tote" << qint64(12) << ""
                                 << "Tote12";
        QTest::newRow("empty kind numbered") << "" << qint64(4) << ""
                                             << "pkg4";
        QTest::newRow("all empty") << "" << qint64(0) << ""
                                   << "pkg";
        QTest::newRow("title trimmed") << "bin" << qint64(0) << "  Garage shelf "
                                       << "Garage shelf";
        QTest::newRow("negative uses title") << "bin" << qint64(-2) << ""
                                             << "Bin";
        QTest::newRow("rest unchanged") << "ziPlock" << qint64(1) << ""
                                        << "ZiPlock1";
    }
    // Calls the static helper directly, with no note involved, so only the three arguments decide
    // the label.
    void defaultPath()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, number);
        QFETCH(QString, title);
        QFETCH(QString, path);
        QCOMPARE(MovingPackage::defaultPath(kind, number, title), path);
    }

    // The number field must read as a whole integer: "07" reads as 7, but "seven", "3.0" and ""
    // all read as 0, and the derived path follows that number.
    void propertiesFromFields_data()
    {
        QTest::addColumn<QString>("numberField");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("pathIndex");
        // Without a stored path the label is rebuilt from kind and number,
        // or is the title when there is no number.
        QTest::newRow("leading zero") << "07" << qint64(7) << "Tote7";
        QTest::newRow("not an integer") << "seven" << qint64(0) << "Hall";
        QTest::newRow("fraction") << "3.0" << qint64(0) << "Hall";
        QTest::newRow("empty") << "" << qint64(0) << "Hall";
    }
    // The upper-case TOTE stored in package_kind comes back lower-cased. With no path_index field
    // the label is derived, so number 7 gives Tote7.
    void propertiesFromFields()
    {
        QFETCH(QString, numberField);
        QFETCH(qint64, number);
        QFETCH(QString, pathIndex);
        auto n = vesselNote(NoteKind::Package, {{"number", numberField}, {"package_kind", "TOTE"}}, "Hall");
        const MovingPackage p(n);
        QCOMPARE(p.number(), number);
        QCOMPARE(p.packageKind(), QStringLiteral("tote"));
        QCOMPARE(p.pathIndex(), pathIndex);
    }

    // With no fields, a Package note reads as kind bin and status open, and a Nest note reads as
    // kind bag. Room, tag and batch read as empty strings and number reads as 0.
    void defaultsWhenFieldsAbsent()
    {
        const MovingPackage nest(vesselNote(NoteKind::Nest, {}));
        QCOMPARE(nest.packageKind(), QStringLiteral("bag"));
        const MovingPackage root(vesselNote(NoteKind::Package, {}));
        QCOMPARE(root.packageKind(), QStringLiteral("bin"));
        QCOMPARE(root.status(), QStringLiteral("open"));
        QCOMPARE(root.room(), QString());
        QCOMPARE(root.tag(), QString());
        QCOMPARE(root.batch(), QString());
        QCOMPARE(root.number(), 0);
        // No number: the label falls back to the display title.
        QCOMPARE(root.title(), QStringLiteral("Untitled package"));
        QCOMPARE(root.pathIndex(), QStringLiteral("Untitled package"));
        // isRoot holds for the Package note with no parent and fails for the Nest note.
        QVERIFY(root.isRoot());
        QVERIFY(!nest.isRoot());

        // A stored path wins even when it is empty.
        const MovingPackage emptyPath(vesselNote(NoteKind::Package, {{"path_index", ""}, {"number", "4"}}));
        QCOMPARE(emptyPath.pathIndex(), QString());

        // An alias kind parses to package; a parent makes it no root.
        auto aliased = vesselNote(NoteKind::Package, {});
        // The raw kind string is written directly, so the test covers a spelling other than the
        // one setNoteKind would store. isRoot also needs no parentNoteId, so setting one flips the
        // result.
        aliased->kind = QStringLiteral("Tote");
        QVERIFY(MovingPackage(aliased).isRoot());
        aliased->parentNoteId = QStringLiteral("p");
        QVERIFY(!MovingPackage(aliased).isRoot());
    }

    // The package is built before the note's room and body change, yet it reports the new values.
    // It holds the same Note object, which the pointer comparison confirms, instead of copying it.
    void readsLiveNote()
    {
        auto n = vesselNote(NoteKind::Package, {{"room", "Kitchen"}});
        const MovingPackage p(n);
        n->fields.set("room", "Attic");
        n->body = "lamp";
        QCOMPARE(p.room(), QStringLiteral("Attic"));
        QCOMPARE(p.items(), QStringList{"lamp"});
        QCOMPARE(p.notePtr().get(), n.get());
    }

    // Each write must raise version by one, set dirty and move modifiedAt forward. dirty is
    // cleared before each write so the assertions see that write's effect alone.
    void withItemsAndSealStamp()
    {
        auto n = vesselNote(NoteKind::Package, {}, "Bin1", "- old\n\n* bullets");
        n->dirty = false;
        const qint64 version = n->version;
        // An earlier stamp than any clock reading, so the edit's must be later.
        const Timestamp before = *isotime::parse("2020-01-01T00:00:00Z");
        n->modifiedAt = before;
        MovingPackage p(n);
        // withItems returns a reference to the very note behind the NotePtr and writes the items
        // joined by newlines, with the old bullets gone.
        Note &changed = p.withItems({"a", "b"});
        QCOMPARE(&changed, n.get());
        QCOMPARE(n->body, QStringLiteral("a\nb"));
        QCOMPARE(n->version, version + 1);
        QVERIFY(n->dirty);
        QVERIFY(n->modifiedAt > before);

        n->dirty = false;
        // seal writes status packed into the fields and counts as a second edit, so version is now
        // two above the start.
        p.seal();
        QCOMPARE(n->fields.value("status"), QStringLiteral("packed"));
        QCOMPARE(p.status(), QStringLiteral("packed"));
        QCOMPARE(n->version, version + 2);
        QVERIFY(n->dirty);
    }

    // A fresh root is a Package with no parent, origin local, dirty set, and equal creation and
    // modification stamps. Its fields come in a fixed order: kind lower-cased, number as decimal
    // text, tier 2, status open and an empty JSON photo array. For number 5 and kind Tote, the
    // title and path are both Tote5.
    void createRoot()
    {
        const Note n = MovingPackage::createRoot(5, "Tote", "Kitchen");
        QCOMPARE(n.title, QStringLiteral("Tote5"));
        QCOMPARE(n.body, QString());
        QCOMPARE(n.noteKind(), NoteKind::Package);
        QVERIFY(!n.parentNoteId);
        QCOMPARE(n.color, QStringLiteral("#1F6FEB22"));
        QCOMPARE(n.origin, std::optional<QString>("local"));
        QVERIFY(n.dirty);
        QCOMPARE(n.createdAt, n.modifiedAt);
        QCOMPARE(fieldKeys(n), (QStringList{"package_kind", "number", "path_index", "room", "tag", "tier",
                                            "status", "photos"}));
        QCOMPARE(n.fields.value("package_kind"), QStringLiteral("tote"));
        QCOMPARE(n.fields.value("number"), QStringLiteral("5"));
        QCOMPARE(n.fields.value("path_index"), QStringLiteral("Tote5"));
        QCOMPARE(n.fields.value("room"), QStringLiteral("Kitchen"));
        QCOMPARE(n.fields.value("tag"), QString());
        QCOMPARE(n.fields.value("tier"), QStringLiteral("2"));
        QCOMPARE(n.fields.value("status"), QStringLiteral("open"));
        QCOMPARE(n.fields.value("photos"), QStringLiteral("[]"));

        // With number 0 and no title, the label is just the capitalised kind, Bin. The room is
        // stored exactly as given, padding included.
        const Note bare = MovingPackage::createRoot(0, "bin", " Den ");
        QCOMPARE(bare.title, QStringLiteral("Bin"));
        QCOMPARE(bare.fields.value("room"), QStringLiteral(" Den "));
    }

    // A trimmed non-blank name becomes the title; otherwise the capitalised kind plus number is
    // used (Ziplock2), or Nest for an empty kind. The path is the parent's path_index, a '-', then
    // the title. When the parent has no path_index, its title is used instead, giving
    // Garage-Pouch1. The stored kind is lower-cased, so Bag is stored as bag.
    void createNest_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<bool>("parentHasPath");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("storedKind");
        QTest::addColumn<QString>("storedNumber");
        QTest::newRow("default name") << ""
                                      << "ziplock" << qint64(2) << true << "Ziplock2"
                                      << "Bin3-Ziplock2"
                                      << "ziplock"
                                      << "2";
        QTest::newRow("padded name") << "  Cables "
                                     << "bag" << qint64(1) << true << "Cables"
                                     << "Bin3-Cables"
                                     << "bag"
                                     << "1";
        QTest::newRow("blank name") << "   "
                                    << "Bag" << qint64(3) << true << "Bag3"
                                    << "Bin3-Bag3"
                                    << "bag"
                                    << "3";
        QTest::newRow("parent without path") << ""
                                             << "pouch" << qint64(1) << false << "Pouch1"
                                             << "Garage-Pouch1"
                                             << "pouch"
                                             << "1";
        QTest::newRow("empty kind") << ""
                                    << "" << qint64(4) << true << "Nest4"
                                    << "Bin3-Nest4"
                                    << ""
                                    << "4";
    }
    // The parent is a Package note titled Garage whose path_index is set only when parentHasPath
    // is true. Nests carry no room or tag field, unlike roots, and point back at the parent's
    // uuid.
    void createNest()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(qint64, number);
        QFETCH(bool, parentHasPath);
        QFETCH(QString, title);
        QFETCH(QString, path);
        QFETCH(QString, storedKind);
        QFETCH(QString, storedNumber);
        FieldMap parentFields;
        if (parentHasPath)
            parentFields.set("path_index", "Bin3");
        auto parent = vesselNote(NoteKind::Package, parentFields, "Garage");
        const Note n = MovingPackage::createNest(name, kind, *parent, number);
        QCOMPARE(n.title, title);
        QCOMPARE(n.fields.value("path_index"), path);
        QCOMPARE(n.fields.value("package_kind"), storedKind);
        QCOMPARE(n.fields.value("number"), storedNumber);
        QCOMPARE(n.noteKind(), NoteKind::Nest);
        QCOMPARE(n.parentNoteId, std::optional<QString>(parent->uuid));
        QCOMPARE(n.color, QStringLiteral("#3FB95022"));
        QCOMPARE(n.origin, std::optional<QString>("local"));
        QCOMPARE(fieldKeys(n),
                 (QStringList{"package_kind", "number", "path_index", "tier", "status", "photos"}));
    }
};

// Runs the slots without creating an application object, since none of them needs an event loop.
QTEST_APPLESS_MAIN(TestMovingPackage)
#include "tst_movingpackage.moc"
