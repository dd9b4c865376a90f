/*
 * Checks what FaceRegistry returns for each note kind: id, label, icon, body hint, scaffold field
 * keys, actions and the read-only flag. It also checks the capture fallback for kinds without a
 * face of their own, the sticky override in resolve, and the child kinds suggested from kind,
 * parent and surface. The remaining tests cover scaffold seeding, kindstyle's per-kind icon,
 * colour and starter body, icon code points against the installed font table, and the dock height
 * limits. Each data-driven slot reads the rows that its matching _data function builds through
 * QTest columns, and the shared helpers build notes and contexts for them.
 */
#include "knowledge/deepnotechrome.h"
#include "knowledge/faceregistry.h"
#include "knowledge/kindstyle.h"
#include "models/note.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace tallowick;

// Registers these enums with Qt's meta-type system so that QTest::addColumn and QFETCH can carry
// them in data rows.
Q_DECLARE_METATYPE(tallowick::NoteKind)
Q_DECLARE_METATYPE(tallowick::MaterialIconStyle)
Q_DECLARE_METATYPE(tallowick::DeepNoteChromeTab)

namespace {

using KindList = QList<NoteKind>;

// Keeps the actions in face order, so comparing the result checks the order of the actions as well
// as their ids.
QStringList actionIds(const NoteFace &face)
{
    QStringList ids;
    for (const NoteAction &a : face.actions())
        ids.append(a.id);
    return ids;
}

// Builds a note titled "t" with an empty body; withParent only sets a parent id, which the
// suggestion tests use to tell a top-level note from one in a tree.
Note noteOf(NoteKind kind, bool withParent)
{
    NoteCreateOptions options;
    options.kind = kind;
    if (withParent)
        options.parentNoteId = QStringLiteral("parent-uuid");
    return Note::create(QStringLiteral("t"), QString(), options);
}

// All three contexts use the Knowledge tab and differ only in surface: wide and narrow should
// resolve to the kind's own face, and sticky to the sticky face.
const FaceContext kWide{FaceTab::Knowledge, FaceSurface::DesktopSplit};
const FaceContext kNarrow{FaceTab::Knowledge, FaceSurface::PhoneStack};
const FaceContext kSticky{FaceTab::Knowledge, FaceSurface::StickyWindow};

} // namespace

class TestFaces : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One row per kind; scaffold is the ordered list of field keys the face seeds, and actions is
    // the ordered list of action ids.
    void faceForEveryKind_data()
    {
        QTest::addColumn<NoteKind>("kind");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<MaterialIconStyle>("style");
        QTest::addColumn<QStringList>("scaffold");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<bool>("readOnly");

        // Named once because the capture, package, nest and unknown rows all expect exactly these
        // actions.
        const QStringList captureActions{"promote_distill", "open_sticky"};
        using S = MaterialIconStyle;
        QTest::newRow("capture") << NoteKind::Capture << "capture"
                                 << "Capture"
                                 << "edit_note" << S::Rounded << QStringList() << captureActions << false;
        QTest::newRow("distill") << NoteKind::Distill << "distill"
                                 << "Distill"
                                 << "auto_awesome" << S::Filled
                                 << QStringList{"coverage", "mode", "source_file", "sha", "bytes"}
                                 << QStringList{"sectionize", "open_sticky"} << false;
        QTest::newRow("section") << NoteKind::Section << "section"
                                 << "Section"
                                 << "menu_book" << S::Outlined << QStringList{"section_index", "atlas_role"}
                                 << QStringList() << false;
        QTest::newRow("flower") << NoteKind::Flower << "flower"
                                << "Flower"
                                << "local_florist" << S::Outlined
                                << QStringList{"constellation_id", "mission_band"} << QStringList() << false;
        QTest::newRow("atlas") << NoteKind::Atlas << "atlas"
                               << "Atlas"
                               << "public" << S::Filled << QStringList() << QStringList() << false;
        QTest::newRow("catalog") << NoteKind::Catalog << "catalog"
                                 << "Catalog"
                                 << "list_alt" << S::Filled << QStringList() << QStringList() << false;
        QTest::newRow("checklist") << NoteKind::Checklist << "checklist"
                                   << "Checklist"
                                   << "checklist" << S::Filled << QStringList() << QStringList() << false;
        // Conflict is the only row with readOnly set, and its single action turns the copy back
        // into a capture.
        QTest::newRow("conflict") << NoteKind::Conflict << "conflict"
                                  << "Conflict copy"
                                  << "warning_amber" << S::Filled
                                  << QStringList{"conflict_of", "conflict_version", "winner_version"}
                                  << QStringList{"restore_as_capture"} << true;
        // Kinds without a face of their own fall back to the capture face,
        // keeping its actions.
        QTest::newRow("package") << NoteKind::Package << "capture"
                                 << "Capture"
                                 << "edit_note" << S::Rounded << QStringList() << captureActions << false;
        QTest::newRow("nest") << NoteKind::Nest << "capture"
                              << "Capture"
                              << "edit_note" << S::Rounded << QStringList() << captureActions << false;
        QTest::newRow("unknown") << NoteKind::Unknown << "capture"
                                 << "Capture"
                                 << "edit_note" << S::Rounded << QStringList() << captureActions << false;
    }
    void faceForEveryKind()
    {
        QFETCH(NoteKind, kind);
        QFETCH(QString, id);
        QFETCH(QString, label);
        QFETCH(QString, icon);
        QFETCH(MaterialIconStyle, style);
        QFETCH(QStringList, scaffold);
        QFETCH(QStringList, actions);
        QFETCH(bool, readOnly);

        // forKind returns a reference, which lets the test compare addresses at its end.
        const NoteFace &face = FaceRegistry::forKind(kind);
        QCOMPARE(face.id(), id);
        QCOMPARE(face.label(), label);
        QCOMPARE(face.icon().name, icon);
        QCOMPARE(face.icon().style, style);
        // A zero code point is what an unresolved icon name gives (see unknownIconNameHasNoGlyph),
        // so this proves every face icon name resolved.
        QVERIFY(face.icon().codePoint != 0);
        QVERIFY(!face.bodyHint().isEmpty());
        QCOMPARE(face.fieldScaffoldKeys(), scaffold);
        QCOMPARE(actionIds(face), actions);
        QCOMPARE(face.readOnly(), readOnly);
        // Shared for the process: the same object every time.
        QCOMPARE(&FaceRegistry::forKind(kind), &face);
    }

    // Reads actions by position, which relies on the order fixed in faceForEveryKind: capture's
    // first action is promote_distill and its second is open_sticky.
    void actionLabelsAndIcons()
    {
        const auto capture = FaceRegistry::forKind(NoteKind::Capture).actions();
        QCOMPARE(capture.at(0).label, QStringLiteral("Promote to distill"));
        QCOMPARE(capture.at(0).icon.name, QStringLiteral("auto_awesome"));
        QCOMPARE(capture.at(1).label, QStringLiteral("Open as sticky"));
        QCOMPARE(capture.at(1).icon.name, QStringLiteral("push_pin"));
        // Only this action's icon style is pinned here; the other styles go unchecked in this
        // test.
        QCOMPARE(capture.at(1).icon.style, MaterialIconStyle::Outlined);
        const auto distill = FaceRegistry::forKind(NoteKind::Distill).actions();
        QCOMPARE(distill.at(0).label, QStringLiteral("Sectionize H2s"));
        QCOMPARE(distill.at(0).icon.name, QStringLiteral("segment"));
        const auto conflict = FaceRegistry::forKind(NoteKind::Conflict).actions();
        QCOMPARE(conflict.at(0).label, QStringLiteral("Restore as capture"));
        QCOMPARE(conflict.at(0).icon.name, QStringLiteral("restore"));
        // The hint names the same four headings that make up the distill starter body in
        // kindStyle.
        QCOMPARE(FaceRegistry::forKind(NoteKind::Distill).bodyHint(),
                 QStringLiteral("Body — encyclopedia mass lives here (Job · Map · How · Never)"));
    }

    // Rows are named with notekind::name so a failure shows the kind. Package is included to show
    // that a fallback kind also gets the sticky face.
    void stickySurfaceIgnoresKind_data()
    {
        QTest::addColumn<NoteKind>("kind");
        for (NoteKind k : {NoteKind::Capture, NoteKind::Distill, NoteKind::Conflict, NoteKind::Package})
            QTest::newRow(qPrintable(notekind::name(k))) << k;
    }
    void stickySurfaceIgnoresKind()
    {
        QFETCH(NoteKind, kind);
        const Note note = noteOf(kind, true);
        // With a parent set, the sticky face still replaces the kind's face, so the parent plays
        // no part in this override.
        const NoteFace &face = FaceRegistry::resolve(note, kSticky);
        QCOMPARE(face.id(), QStringLiteral("sticky"));
        QCOMPARE(face.label(), QStringLiteral("Sticky"));
        QCOMPARE(face.icon().name, QStringLiteral("push_pin"));
        QCOMPARE(actionIds(face), QStringList{"show_in_knowledge"});
        QCOMPARE(face.actions().at(0).label, QStringLiteral("Show in Knowledge"));
        QCOMPARE(face.actions().at(0).icon.name, QStringLiteral("account_tree"));
        QCOMPARE(face.actions().at(0).icon.style, MaterialIconStyle::Outlined);
        // On the wide and narrow surfaces the same note resolves to the very object forKind
        // returns, so only the StickyWindow surface triggers the override.
        QCOMPARE(&FaceRegistry::resolve(note, kWide), &FaceRegistry::forKind(kind));
        QCOMPARE(&FaceRegistry::resolve(note, kNarrow), &FaceRegistry::forKind(kind));
    }

    // The surface goes through an int column because FaceSurface has no meta-type declaration
    // here; suggestedChildren casts it back.
    void suggestedChildren_data()
    {
        QTest::addColumn<NoteKind>("kind");
        QTest::addColumn<bool>("withParent");
        QTest::addColumn<int>("surface");
        QTest::addColumn<KindList>("expected");

        const int wide = int(FaceSurface::DesktopSplit);
        const int sticky = int(FaceSurface::StickyWindow);
        // Atlas and flower share this ordered list: flower, then distill, then catalog.
        const KindList walks{NoteKind::Flower, NoteKind::Distill, NoteKind::Catalog};
        const KindList captureOnly{NoteKind::Capture};
        const KindList captureSection{NoteKind::Capture, NoteKind::Section};
        QTest::newRow("atlas") << NoteKind::Atlas << false << wide << walks;
        QTest::newRow("flower same as atlas") << NoteKind::Flower << true << wide << walks;
        QTest::newRow("distill") << NoteKind::Distill << true << wide
                                 << KindList{NoteKind::Section, NoteKind::Checklist, NoteKind::Capture};
        QTest::newRow("section") << NoteKind::Section << true << wide
                                 << KindList{NoteKind::Capture, NoteKind::Checklist};
        QTest::newRow("catalog") << NoteKind::Catalog << false << wide << captureOnly;
        // Top-level captures, checklists and conflicts get Capture alone; the same kinds with a
        // parent get Capture then Section.
        QTest::newRow("top-level capture") << NoteKind::Capture << false << wide << captureOnly;
        QTest::newRow("top-level checklist") << NoteKind::Checklist << false << wide << captureOnly;
        QTest::newRow("capture in tree") << NoteKind::Capture << true << wide << captureSection;
        QTest::newRow("checklist in tree") << NoteKind::Checklist << true << wide << captureSection;
        QTest::newRow("top-level conflict") << NoteKind::Conflict << false << wide << captureOnly;
        QTest::newRow("conflict in tree") << NoteKind::Conflict << true << wide << captureSection;
        // A nest with a parent is not knowledge, but having a parent is enough
        // for the in-tree suggestion.
        QTest::newRow("nest with parent") << NoteKind::Nest << true << wide << captureSection;
        // The sticky face suggests nothing itself; a top-level distill is
        // knowledge, so it gets the in-tree fallback.
        QTest::newRow("sticky distill at top") << NoteKind::Distill << false << sticky << captureSection;
        // A top-level capture on the sticky surface gets the same single suggestion as on the wide
        // surface.
        QTest::newRow("sticky capture at top") << NoteKind::Capture << false << sticky << captureOnly;
    }
    void suggestedChildren()
    {
        QFETCH(NoteKind, kind);
        QFETCH(bool, withParent);
        QFETCH(int, surface);
        QFETCH(KindList, expected);
        const Note note = noteOf(kind, withParent);
        // The context is rebuilt from the int surface with the Knowledge tab fixed, so the tab
        // never varies across rows.
        QCOMPARE(
            FaceRegistry::suggestedChildrenFor(note, FaceContext{FaceTab::Knowledge, FaceSurface(surface)}),
            expected);
    }

    // Distill scaffolds coverage, mode, source_file, sha and bytes. The existing mode value
    // "walkthrough" must survive, the non-scaffold key "extra" must stay, and the four missing
    // keys must arrive as empty strings.
    void seedingNeverOverwrites()
    {
        FieldMap fields{{QStringLiteral("mode"), QStringLiteral("walkthrough")},
                        {QStringLiteral("extra"), QStringLiteral("x")}};
        // seedScaffold returns true here because it added at least one key; the second call below
        // returns false once every key is present.
        QVERIFY(FaceRegistry::forKind(NoteKind::Distill).seedScaffold(fields));
        const FieldMap expected{{QStringLiteral("mode"), QStringLiteral("walkthrough")},
                                {QStringLiteral("extra"), QStringLiteral("x")},
                                {QStringLiteral("coverage"), QString()},
                                {QStringLiteral("source_file"), QString()},
                                {QStringLiteral("sha"), QString()},
                                {QStringLiteral("bytes"), QString()}};
        QCOMPARE(fields, expected);
        // A second seeding finds nothing to add.
        QVERIFY(!FaceRegistry::forKind(NoteKind::Distill).seedScaffold(fields));
        QCOMPARE(fields, expected);
    }

    // Covers kindstyle, which is separate from the faces. Package, nest and unknown have their own
    // icons here while their faces fall back to capture's. For catalog and conflict the icon style
    // differs from the face's, and for checklist the icon name differs.
    void kindStyle_data()
    {
        QTest::addColumn<NoteKind>("kind");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<MaterialIconStyle>("style");
        QTest::addColumn<QString>("color");
        // The ARGB value is the hex colour with an opaque FF alpha byte in front: "#A39BB8"
        // becomes 0xFFA39BB8.
        QTest::addColumn<quint32>("argb");
        // An empty starter means the kind opens with no starting body text.
        QTest::addColumn<QString>("starter");

        using S = MaterialIconStyle;
        QTest::newRow("capture") << NoteKind::Capture << "edit_note" << S::Rounded << "#A39BB8"
                                 << quint32(0xFFA39BB8) << "";
        // The distill starter is four H2 headings, each followed by blank lines to write in.
        QTest::newRow("distill") << NoteKind::Distill << "auto_awesome" << S::Filled << "#E8D5A3"
                                 << quint32(0xFFE8D5A3) << "## Job\n\n\n## Map\n\n\n## How\n\n\n## Never\n\n";
        QTest::newRow("section") << NoteKind::Section << "menu_book" << S::Outlined << "#9B8CDB"
                                 << quint32(0xFF9B8CDB) << "";
        QTest::newRow("flower") << NoteKind::Flower << "local_florist" << S::Outlined << "#E87BB5"
                                << quint32(0xFFE87BB5)
                                << "# Flower\n\nTopic cluster — distills and sections as children.\n";
        QTest::newRow("atlas") << NoteKind::Atlas << "public" << S::Filled << "#58A6FF" << quint32(0xFF58A6FF)
                               << "# Atlas\n\nMap the domain. Child flowers and distills below.\n";
        QTest::newRow("catalog") << NoteKind::Catalog << "list_alt" << S::Outlined << "#7EC8E3"
                                 << quint32(0xFF7EC8E3) << "";
        // Checklist starts with a single empty unchecked task line.
        QTest::newRow("checklist") << NoteKind::Checklist << "checklist_rtl" << S::Filled << "#3FB950"
                                   << quint32(0xFF3FB950) << "- [ ] \n";
        QTest::newRow("conflict") << NoteKind::Conflict << "warning_amber" << S::Rounded << "#F85149"
                                  << quint32(0xFFF85149) << "";
        QTest::newRow("package") << NoteKind::Package << "inventory_2" << S::Outlined << "#58A6FF"
                                 << quint32(0xFF58A6FF) << "";
        QTest::newRow("nest") << NoteKind::Nest << "folder_zip" << S::Outlined << "#3FB950"
                              << quint32(0xFF3FB950) << "";
        QTest::newRow("unknown") << NoteKind::Unknown << "notes" << S::Outlined << "#A39BB8"
                                 << quint32(0xFFA39BB8) << "";
    }
    void kindStyle()
    {
        QFETCH(NoteKind, kind);
        QFETCH(QString, icon);
        QFETCH(MaterialIconStyle, style);
        QFETCH(QString, color);
        QFETCH(quint32, argb);
        QFETCH(QString, starter);
        QCOMPARE(kindstyle::icon(kind).name, icon);
        QCOMPARE(kindstyle::icon(kind).style, style);
        QVERIFY(kindstyle::icon(kind).codePoint != 0);
        QCOMPARE(kindstyle::colorHex(kind), color);
        QCOMPARE(kindstyle::color(kind), argb);
        QCOMPARE(kindstyle::starterBody(kind), starter);
    }

    // The code points must be the ones the platform's icon font uses; its
    // package ships the name table beside the font.
    void codePointsMatchTheFont()
    {
        // The table is read from a fixed system path, and the test skips rather than fails when
        // that file is absent.
        QFile table(QStringLiteral("/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss"));
        if (!table.open(QIODevice::ReadOnly))
            QSKIP("the icon font's name table is not installed");
        const QString text = QString::fromUtf8(table.readAll());
        QList<MaterialIcon> used;
        // Casts every integer from 0 through Unknown to a NoteKind, so it covers every kind only
        // if the enumerators are contiguous from 0 and Unknown is last.
        for (int k = 0; k <= int(NoteKind::Unknown); ++k) {
            used.append(kindstyle::icon(NoteKind(k)));
            const NoteFace &face = FaceRegistry::forKind(NoteKind(k));
            used.append(face.icon());
            for (const NoteAction &a : face.actions())
                used.append(a.icon);
        }
        // The sticky face is not reachable through forKind, so its icon and action icons are added
        // separately.
        used.append(FaceRegistry::sticky().icon());
        for (const NoteAction &a : FaceRegistry::sticky().actions())
            used.append(a.icon);
        for (const MaterialIcon &icon : used) {
            // Matches table entries of the form "name": hexdigits, and captures the lowercase hex
            // digits, which are parsed below in base 16.
            const QRegularExpression re(QStringLiteral("\"%1\": ([0-9a-f]+),").arg(icon.name));
            const auto m = re.match(text);
            // The icon name is the failure message, so a name missing from the table is reported
            // by name.
            QVERIFY2(m.hasMatch(), qPrintable(icon.name));
            QCOMPARE(uint(icon.codePoint), m.captured(1).toUInt(nullptr, 16));
            // glyph() must hold the code point as its first UCS-4 unit; value(0) yields 0 for an
            // empty string, so an empty glyph also fails here.
            QCOMPARE(icon.glyph().toUcs4().value(0), uint(icon.codePoint));
        }
    }

    void unknownIconNameHasNoGlyph()
    {
        // An unknown name gives a zero code point and an empty glyph, the state that the non-zero
        // code point checks elsewhere rule out.
        const MaterialIcon icon = MaterialIcon::named(QStringLiteral("no_such_icon"));
        QCOMPARE(icon.codePoint, char32_t(0));
        QVERIFY(icon.glyph().isEmpty());
    }

    // The None tab gives 0 whatever the window height; any other tab's height is kept between 120
    // and 320, and a 1000 high window gives 280, inside that range.
    void dockHeight_data()
    {
        QTest::addColumn<DeepNoteChromeTab>("tab");
        QTest::addColumn<double>("window");
        QTest::addColumn<double>("expected");
        QTest::newRow("no pane takes no space") << DeepNoteChromeTab::None << 1000.0 << 0.0;
        QTest::newRow("small window raised to 120") << DeepNoteChromeTab::Fields << 300.0 << 120.0;
        QTest::newRow("in range") << DeepNoteChromeTab::Links << 1000.0 << 280.0;
        QTest::newRow("large window held to 320") << DeepNoteChromeTab::Meta << 2000.0 << 320.0;
    }
    void dockHeight()
    {
        QFETCH(DeepNoteChromeTab, tab);
        QFETCH(double, window);
        QFETCH(double, expected);
        QCOMPARE(deepNoteDockHeight(tab, window), expected);
    }
};

// The main function is built without an application object, so these tests run without a GUI event
// loop.
QTEST_APPLESS_MAIN(TestFaces)
#include "tst_faces.moc"
