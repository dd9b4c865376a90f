/*
 * Tests NoteOps' body transforms. trimOuterBlank strips blank outer lines, and sectionize splits a
 * note at level-two headings into child section notes plus a replacement parent body. promote
 * turns a note into a distill with its required keys, and restoreAsCapture turns one back into a
 * capture while removing conflict leftovers. sectionize leaves the parent untouched and returns
 * the new body for the caller to apply. promote and restoreAsCapture edit the note in place and
 * report whether anything changed.
 */
#include "knowledge/noteops.h"
#include "models/note.h"

#include <QTest>

using namespace tallowick;

namespace {

// Builds a distill note titled Parent; origin is a parameter so tests can check that sections
// inherit it, the nullopt case included.
Note distillWithBody(const QString &body, std::optional<QString> origin = QStringLiteral("local"))
{
    NoteCreateOptions options;
    options.kind = NoteKind::Distill;
    Note n = Note::create(QStringLiteral("Parent"), body, options);
    n.origin = std::move(origin);
    return n;
}

// Projects notes to their titles in list order, so child order is part of each comparison.
QStringList titlesOf(const QList<Note> &notes)
{
    QStringList titles;
    for (const Note &n : notes)
        titles.append(n.title);
    return titles;
}

QStringList bodiesOf(const QList<Note> &notes)
{
    QStringList bodies;
    for (const Note &n : notes)
        bodies.append(n.body);
    return bodies;
}

} // namespace

class TestNoteOps : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Only whitespace-only lines at the start and end go, and lines with text keep their own
    // spaces; the fourth row expects ' \n\n\t' to come back as just the tab line.
    void trimOuterBlank_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("outer blanks go") << "\n  \nA\n\nB\n \t\n"
                                         << "A\n\nB";
        QTest::newRow("inner lines untouched") << "  A  \n\n  B"
                                               << "  A  \n\n  B";
        QTest::newRow("one blank line remains") << " \n\n\t"
                                                << "\t";
        QTest::newRow("single line kept as is") << "  x  "
                                                << "  x  ";
    }
    void trimOuterBlank()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(NoteOps::trimOuterBlank(text), expected);
    }

    // Each row gives a parent body and how many children the parent already has, then the expected
    // child titles and bodies and the rewritten parent body. A child's title is the trimmed
    // heading text, and its body is every line up to the next level-two heading with outer blank
    // lines removed. The parent keeps its text before the first heading, then a '## Sections' list
    // naming each child.
    void sectionize_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("existing");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("bodies");
        QTest::addColumn<QString>("parentBody");

        QTest::newRow("seven lines") << "Intro\n\n## A\nx\n\n## B\ny" << 0 << QStringList{"A", "B"}
                                     << QStringList{"x", "y"} << "Intro\n\n## Sections\n- A\n- B";
        // existing only shifts numbering; titles, bodies and the parent body match the row above.
        QTest::newRow("existing children") << "Intro\n\n## A\nx\n\n## B\ny" << 3 << QStringList{"A", "B"}
                                           << QStringList{"x", "y"} << "Intro\n\n## Sections\n- A\n- B";
        QTest::newRow("heading first")
            << "## Only\nbody line\n"
            << 0 << QStringList{"Only"} << QStringList{"body line"} << "## Sections\n- Only";
        QTest::newRow("level three stays inside")
            << "## A\nx\n### Sub\nz\n## B\ny" << 0 << QStringList{"A", "B"}
            << QStringList{"x\n### Sub\nz", "y"} << "## Sections\n- A\n- B";
        // A body that already has an index is split again: its own Sections heading becomes a
        // child titled Sections.
        QTest::newRow("existing index becomes a section")
            << "Intro\n\n## Sections\n- A\n- B" << 0 << QStringList{"Sections"} << QStringList{"- A\n- B"}
            << "Intro\n\n## Sections\n- Sections";
        QTest::newRow("title trimmed, trailing space ignored")
            << "##    Spaced out   \t\nx" << 0 << QStringList{"Spaced out"} << QStringList{"x"}
            << "## Sections\n- Spaced out";
        // Inner section lines keep their spaces, and the preamble 'pre  ' keeps its trailing
        // spaces, joined to the index by a blank line.
        QTest::newRow("section lines kept unchanged inside")
            << "pre  \n## A\n\n  indented  \n\n  two  \n\n"
            << 0 << QStringList{"A"} << QStringList{"  indented  \n\n  two  "} << "pre  \n\n## Sections\n- A";
        // Two adjacent headings give the first child an empty body.
        QTest::newRow("empty section body") << "## A\n## B\nb" << 0 << QStringList{"A", "B"}
                                            << QStringList{"", "b"} << "## Sections\n- A\n- B";
        QTest::newRow("blank preamble lines are dropped")
            << "\n\n## A\nx" << 0 << QStringList{"A"} << QStringList{"x"} << "## Sections\n- A";
    }
    // After checking the split, verifies each child's metadata. With existing 3 the children get
    // sortOrder 3 and 4 and section_index '4' and '5', so numbering continues after the current
    // children: zero-based for sort order, one-based for the index.
    void sectionize()
    {
        QFETCH(QString, body);
        QFETCH(int, existing);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, bodies);
        QFETCH(QString, parentBody);

        const Note parent = distillWithBody(body, QStringLiteral("seed:x"));
        const Note before = parent;
        const SectionizeResult r = NoteOps::sectionize(parent, existing);
        QVERIFY(r.changed());
        QCOMPARE(titlesOf(r.children), titles);
        QCOMPARE(bodiesOf(r.children), bodies);
        QCOMPARE(r.parentBody, parentBody);
        QCOMPARE(parent, before); // the parent object is the caller's to change

        QSet<QString> uuids;
        for (qsizetype j = 0; j < r.children.size(); ++j) {
            const Note &c = r.children[j];
            QCOMPARE(c.noteKind(), NoteKind::Section);
            QCOMPARE(c.parentNoteId, std::optional<QString>(parent.uuid));
            QCOMPARE(c.sortOrder, qint64(existing + j));
            QCOMPARE(c.origin, std::optional<QString>(QStringLiteral("seed:x")));
            // The map must hold exactly these two keys, atlas_role with an empty value.
            const FieldMap expected{{QStringLiteral("section_index"), QString::number(existing + j + 1)},
                                    {QStringLiteral("atlas_role"), QString()}};
            QCOMPARE(c.fields, expected);
            QVERIFY(c.dirty);
            QVERIFY(c.uuid != parent.uuid);
            uuids.insert(c.uuid);
        }
        // Children need distinct uuids; a set smaller than the list would mean two children share
        // one.
        QCOMPARE(uuids.size(), r.children.size());
    }

    // Lines that must not count as headings: a heading needs exactly two hashes at the line start,
    // a space and some text, so bare hashes, a missing space, other levels and indentation are all
    // plain text.
    void sectionizeFindsNoHeading_data()
    {
        QTest::addColumn<QString>("body");
        QTest::newRow("plain text") << "just text\nmore";
        QTest::newRow("empty") << "";
        QTest::newRow("hashes alone") << "##\nx";
        QTest::newRow("hashes and blanks") << "##   \t\nx";
        QTest::newRow("no space after hashes") << "##Title\nx";
        QTest::newRow("level three") << "### Deep\nx";
        QTest::newRow("level one") << "# Top\nx";
        QTest::newRow("indented heading") << "  ## Indented\nx";
    }
    // Without a heading nothing changes: no children, and the parent body comes back exactly as
    // given.
    void sectionizeFindsNoHeading()
    {
        QFETCH(QString, body);
        const Note parent = distillWithBody(body);
        const SectionizeResult r = NoteOps::sectionize(parent, 0);
        QVERIFY(!r.changed());
        QVERIFY(r.children.isEmpty());
        QCOMPARE(r.parentBody, body);
    }

    // A parent with no origin gives its sections the origin 'local'.
    void sectionOriginFallsBackToLocal()
    {
        const Note parent = distillWithBody(QStringLiteral("## A\nx"), std::nullopt);
        const SectionizeResult r = NoteOps::sectionize(parent, 0);
        QCOMPARE(r.children.size(), 1);
        QCOMPARE(r.children[0].origin, std::optional<QString>(QStringLiteral("local")));
    }

    // Rows cover the five keys a distill needs and its body. A distill with all keys and non-blank
    // text is the only no-op; a missing key, a whitespace-only body or another kind each counts as
    // a change. A blank body is replaced with the Job, Map, How, Never skeleton, and a non-blank
    // one is kept.
    void promote_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("presentKeys");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("expectedBody");

        const QStringList all{"coverage", "mode", "source_file", "sha", "bytes"};
        const QString skeleton = QStringLiteral("## Job\n\n\n## Map\n\n\n## How\n\n\n## Never\n\n");
        QTest::newRow("complete distill unchanged") << "distill"
                                                    << "text" << all << false << "text";
        QTest::newRow("distill lacking sha")
            << "distill"
            << "text" << QStringList{"coverage", "mode", "source_file", "bytes"} << true << "text";
        QTest::newRow("complete distill with blank body") << "distill"
                                                          << " \n " << all << true << skeleton;
        QTest::newRow("capture with empty body") << "capture"
                                                 << "" << QStringList() << true << skeleton;
        QTest::newRow("capture keeps its body") << "capture"
                                                << "keep me" << QStringList() << true << "keep me";
        QTest::newRow("checklist") << "checklist"
                                   << "- [ ] a" << QStringList() << true << "- [ ] a";
    }
    // Present keys get 'v-' plus the key as value, so the check below can tell kept values from
    // added ones.
    void promote()
    {
        QFETCH(QString, kind);
        QFETCH(QString, body);
        QFETCH(QStringList, presentKeys);
        QFETCH(bool, changed);
        QFETCH(QString, expectedBody);

        NoteCreateOptions options;
        options.kind = notekind::parse(kind);
        for (const QString &k : presentKeys)
            options.fields.set(k, QStringLiteral("v-") + k);
        Note note = Note::create(QStringLiteral("T"), body, options);
        const QString uuid = note.uuid;

        QCOMPARE(NoteOps::promote(note), changed);
        QCOMPARE(note.kind, QStringLiteral("distill"));
        QVERIFY(!note.hasChecklist);
        QCOMPARE(note.body, expectedBody);
        QCOMPARE(note.uuid, uuid);
        // Keys present before keep their value; missing keys are added with an empty value rather
        // than left absent.
        for (const QString &k : QStringList{"coverage", "mode", "source_file", "sha", "bytes"})
            QCOMPARE(note.fields.get(k),
                     std::optional<QString>(presentKeys.contains(k) ? "v-" + k : QString()));
    }

    // Rows cover the marker a merge writes into a conflict copy. The first '<!-- ... -->' comment
    // that starts a line and contains lowercase 'conflict of' is removed with the blank lines
    // after it, even across several lines. A marker mid-line, in other case, or without its
    // closing '-->' stays. Conflict keys or another kind alone are enough to count as a change.
    void restoreAsCapture_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("conflictKeys");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("expectedBody");

        const QString marker = QStringLiteral("<!-- conflict of abc v3 at 2026-01-02T03:04:05.000Z -->");
        QTest::newRow("plain capture") << "capture" << QStringList() << "hello" << false << "hello";
        QTest::newRow("conflict copy")
            << "conflict" << QStringList{"conflict_of", "conflict_version", "winner_version"}
            << marker + "\n\nlocal body" << true << "local body";
        QTest::newRow("capture with keys only")
            << "capture" << QStringList{"winner_version"} << "b" << true << "b";
        QTest::newRow("capture with marker only")
            << "capture" << QStringList() << marker + "\n\nb" << true << "b";
        QTest::newRow("marker at a later line start")
            << "capture" << QStringList() << "first\n" + marker + "  \n\nrest" << true << "first\nrest";
        QTest::newRow("only the first marker")
            << "capture" << QStringList() << marker + "\n" + marker + "\nz" << true << marker + "\nz";
        QTest::newRow("multi-line marker")
            << "capture" << QStringList() << "<!--\n  conflict of x\n  v2\n-->\n\nbody" << true << "body";
        QTest::newRow("marker inside a line stays")
            << "capture" << QStringList() << "see " + marker << false << "see " + marker;
        QTest::newRow("case matters") << "capture" << QStringList() << "<!-- Conflict of x -->\nb" << false
                                      << "<!-- Conflict of x -->\nb";
        QTest::newRow("unclosed marker stays")
            << "capture" << QStringList() << "<!-- conflict of x\nb" << false << "<!-- conflict of x\nb";
        QTest::newRow("checklist") << "checklist" << QStringList() << "- [ ] a" << true << "- [ ] a";
    }
    // Adds an unrelated key that must survive, then the conflict keys that must go; afterwards
    // only the unrelated key remains and the uuid is unchanged.
    void restoreAsCapture()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, conflictKeys);
        QFETCH(QString, body);
        QFETCH(bool, changed);
        QFETCH(QString, expectedBody);

        NoteCreateOptions options;
        options.kind = notekind::parse(kind);
        options.fields.set(QStringLiteral("other"), QStringLiteral("kept"));
        for (const QString &k : conflictKeys)
            options.fields.set(k, QStringLiteral("1"));
        Note note = Note::create(QStringLiteral("T"), body, options);
        const QString uuid = note.uuid;

        QCOMPARE(NoteOps::restoreAsCapture(note), changed);
        QCOMPARE(note.kind, QStringLiteral("capture"));
        QVERIFY(!note.hasChecklist);
        QCOMPARE(note.body, expectedBody);
        QCOMPARE(note.uuid, uuid);
        QCOMPARE(note.fields, (FieldMap{{QStringLiteral("other"), QStringLiteral("kept")}}));
    }
};

// Runs the test slots without creating a QCoreApplication instance.
QTEST_APPLESS_MAIN(TestNoteOps)
#include "tst_noteops.moc"
