/*
 * Tests TemplateCatalog, which lists nine built-in templates in a fixed order, adds custom
 * templates taken from vault notes, and turns any template into a new note. A note becomes a
 * custom template when its is_template field is "true" in any letter case and it is not
 * tombstoned; custom entries follow the built-ins in note order. instantiate copies title, kind,
 * body, tags and kind-specific blank fields, records the template id in origin, and sets parent
 * and sort order. markAsTemplate writes the fields that fromVault later reads.
 */
#include "knowledge/templatecatalog.h"
#include "models/note.h"

#include <QTest>

using namespace tallowick;

namespace {

// Builds a shared note with the given kind, fields and tags through NoteCreateOptions, as a vault
// note would be.
NotePtr vaultNote(NoteKind kind, const QString &title, const QString &body, FieldMap fields,
                  QStringList tags = {})
{
    NoteCreateOptions options;
    options.kind = kind;
    options.fields = std::move(fields);
    options.tagIds = std::move(tags);
    return std::make_shared<Note>(Note::create(title, body, options));
}

// Reduces a template list to its ids so whole orderings compare in one QCOMPARE.
QStringList idsOf(const QList<KnowledgeTemplate> &templates)
{
    QStringList ids;
    for (const auto &t : templates)
        ids.append(t.id);
    return ids;
}

// The expected order of the nine built-ins; every list without custom templates must equal it
// exactly.
const QStringList kBuiltinIds{"tpl.atlas",     "tpl.flower",  "tpl.distill", "tpl.section", "tpl.catalog",
                              "tpl.checklist", "tpl.capture", "tpl.meeting", "tpl.decision"};

} // namespace

class TestTemplates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row checks one built-in by index; meeting and decision reuse the capture and distill
    // kinds, and section, catalog and capture have empty bodies.
    void builtinsInOrder_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("body");

        QTest::newRow("atlas") << 0 << "Atlas (root map)"
                               << "atlas"
                               << "Domain root — flowers & distills hang below"
                               << "# Atlas\n\nMap the domain. Child flowers and distills below.\n";
        QTest::newRow("flower") << 1 << "Flower (topic cluster)"
                                << "flower"
                                << "Topic cluster under an atlas"
                                << "# Flower\n\nTopic cluster — distills and sections as children.\n";
        QTest::newRow("distill") << 2 << "Distill (walkthrough)"
                                 << "distill"
                                 << "Encyclopedia mass — body-first"
                                 << "## Job\n\n\n## Map\n\n\n## How\n\n\n## Never\n\n";
        QTest::newRow("section") << 3 << "Section (H2 chapter)"
                                 << "section"
                                 << "Numbered chapter under a distill"
                                 << "";
        QTest::newRow("catalog") << 4 << "Catalog (index)"
                                 << "catalog"
                                 << "Curated list of links"
                                 << "";
        QTest::newRow("checklist") << 5 << "Checklist"
                                   << "checklist"
                                   << "Actionable list face"
                                   << "- [ ] \n";
        QTest::newRow("capture") << 6 << "Capture (leaf note)"
                                 << "capture"
                                 << "Quick capture under any parent"
                                 << "";
        QTest::newRow("meeting") << 7 << "Meeting notes"
                                 << "capture"
                                 << "Custom body scaffold"
                                 << "# Meeting\n\n**When:**  \n**Who:**  \n**Agenda**\n\n- "
                                    "\n\n**Notes**\n\n**Actions**\n\n- [ ] \n";
        QTest::newRow("decision") << 8 << "Decision record"
                                  << "distill"
                                  << "Context · options · decision · follow-ups"
                                  << "# Decision\n\n## Context\n\n## Options\n\n1. \n2. \n\n## "
                                     "Decision\n\n## Follow-ups\n\n- [ ] \n";
    }
    void builtinsInOrder()
    {
        QFETCH(int, index);
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, description);
        QFETCH(QString, body);
        const auto builtins = TemplateCatalog::builtins();
        // The full order is checked in every row, so a reorder fails all rows, not just one.
        QCOMPARE(idsOf(builtins), kBuiltinIds);
        const KnowledgeTemplate &t = builtins.at(index);
        QCOMPARE(t.name, name);
        QCOMPARE(notekind::name(t.kind), kind);
        QCOMPARE(t.description, description);
        QCOMPARE(t.body(), body);
        // Built-ins are never flagged custom.
        QVERIFY(!t.isCustom);
    }

    void allWithoutCustomIsTheBuiltins()
    {
        // A note without is_template adds nothing, and an empty note list gives the same nine
        // built-ins.
        const QList<NotePtr> notes{
            vaultNote(NoteKind::Distill, QStringLiteral("plain"), QStringLiteral("b"), {})};
        QCOMPARE(idsOf(TemplateCatalog::all(notes)), kBuiltinIds);
        QCOMPARE(idsOf(TemplateCatalog::all({})), kBuiltinIds);
    }

    // Only "true" compared without regard to case selects a note; padding, other words and the
    // empty value do not, and a tombstone removes a marked note.
    void customTemplateSelection_data()
    {
        QTest::addColumn<QString>("isTemplate");
        QTest::addColumn<bool>("tombstone");
        QTest::addColumn<bool>("listed");
        QTest::newRow("true") << "true" << false << true;
        QTest::newRow("capitals") << "TRUE" << false << true;
        QTest::newRow("mixed case") << "True" << false << true;
        QTest::newRow("other word") << "yes" << false << false;
        QTest::newRow("padded") << " true" << false << false;
        QTest::newRow("empty") << "" << false << false;
        QTest::newRow("soft-deleted") << "true" << true << false;
    }
    void customTemplateSelection()
    {
        QFETCH(QString, isTemplate);
        QFETCH(bool, tombstone);
        QFETCH(bool, listed);
        NotePtr n = vaultNote(NoteKind::Capture, QStringLiteral("T"), QStringLiteral("b"),
                              {{QStringLiteral("is_template"), isTemplate}});
        n->tombstone = tombstone;
        // The unmarked note sits beside the candidate in every row and is never counted.
        const NotePtr unmarked = vaultNote(NoteKind::Capture, QStringLiteral("U"), QStringLiteral("b"), {});
        QCOMPARE(TemplateCatalog::fromVault({n, unmarked}).size(), listed ? 1 : 0);
    }

    void customTemplatesFollowBuiltinsInNoteOrder()
    {
        // The title is trimmed to give the name "First".
        NotePtr a = vaultNote(NoteKind::Flower, QStringLiteral("  First  "), QString(),
                              {{QStringLiteral("is_template"), QStringLiteral("true")}});
        // With no title, the name comes from the trimmed body; template_desc gives the description
        // and the two tags are kept.
        NotePtr b = vaultNote(NoteKind::Capture, QString(), QStringLiteral("\n  From body  \n"),
                              {{QStringLiteral("is_template"), QStringLiteral("true")},
                               {QStringLiteral("template_desc"), QStringLiteral("Mine")}},
                              {QStringLiteral("t1"), QStringLiteral("t2")});
        const auto all = TemplateCatalog::all({a, b});
        // Nine built-ins plus two custom entries make 11, with a at index 9 and b at 10 in the
        // order passed.
        QCOMPARE(all.size(), 11);
        // Custom ids are "custom." followed by the source note's uuid.
        QCOMPARE(all.at(9).id, QStringLiteral("custom.") + a->uuid);
        QCOMPARE(all.at(9).name, QStringLiteral("First"));
        QCOMPARE(all.at(9).kind, NoteKind::Flower);
        // Without template_desc the description falls back to "Custom template".
        QCOMPARE(all.at(9).description, QStringLiteral("Custom template"));
        QVERIFY(all.at(9).isCustom);
        QCOMPARE(all.at(10).name, QStringLiteral("From body"));
        QCOMPARE(all.at(10).description, QStringLiteral("Mine"));
        QCOMPARE(all.at(10).tags, (QStringList{"t1", "t2"}));
        // The marker fields is_template and template_desc do not appear among the template's
        // fields.
        QVERIFY(all.at(10).fields.isEmpty());
    }

    // Each row pairs a built-in with the note it must produce: flower gets two blank fields,
    // decision gets distill's five blank fields plus template_role, meeting gets a role and tag,
    // and only checklist sets hasChecklist.
    void instantiateBuiltin_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("title");
        QTest::addColumn<NoteKind>("kind");
        QTest::addColumn<QString>("body");
        QTest::addColumn<FieldMap>("fields");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QString>("origin");
        QTest::addColumn<bool>("checklist");
        // Blank value used for the fields that instantiate adds empty.
        const QString e;
        QTest::newRow("flower") << 1 << "Flower (topic cluster)" << NoteKind::Flower
                                << "# Flower\n\nTopic cluster — distills and sections as children.\n"
                                << FieldMap{{"constellation_id", e}, {"mission_band", e}} << QStringList()
                                << "template:tpl.flower" << false;
        QTest::newRow("checklist") << 5 << "Checklist" << NoteKind::Checklist << "- [ ] \n"
                                   << FieldMap() << QStringList() << "template:tpl.checklist" << true;
        QTest::newRow("meeting") << 7 << "Meeting notes" << NoteKind::Capture
                                 << "# Meeting\n\n**When:**  \n**Who:**  \n**Agenda**\n\n- "
                                    "\n\n**Notes**\n\n**Actions**\n\n- [ ] \n"
                                 << FieldMap{{"template_role", "meeting"}} << QStringList{"meeting"}
                                 << "template:tpl.meeting" << false;
        QTest::newRow("decision") << 8 << "Decision record" << NoteKind::Distill
                                  << "# Decision\n\n## Context\n\n## Options\n\n1. \n2. \n\n## "
                                     "Decision\n\n## Follow-ups\n\n- [ ] \n"
                                  << FieldMap{{"coverage", e}, {"mode", e},  {"source_file", e},
                                              {"sha", e},      {"bytes", e}, {"template_role", "decision"}}
                                  << QStringList{"decision"} << "template:tpl.decision" << false;
    }
    void instantiateBuiltin()
    {
        QFETCH(int, index);
        QFETCH(QString, title);
        QFETCH(NoteKind, kind);
        QFETCH(QString, body);
        QFETCH(FieldMap, fields);
        QFETCH(QStringList, tags);
        QFETCH(QString, origin);
        QFETCH(bool, checklist);
        const auto builtins = TemplateCatalog::builtins();
        // The parent id and sort order are passed through unchanged.
        Note n = TemplateCatalog::instantiate(builtins.at(index), QStringLiteral("parent-1"), 4);
        QCOMPARE(n.title, title);
        QCOMPARE(n.noteKind(), kind);
        QCOMPARE(n.body, body);
        QCOMPARE(n.fields, fields);
        QCOMPARE(n.tagIds, tags);
        QCOMPARE(n.origin, std::optional<QString>(origin));
        QCOMPARE(n.hasChecklist, checklist);
        QCOMPARE(n.parentNoteId, std::optional<QString>(QStringLiteral("parent-1")));
        QCOMPARE(n.sortOrder, qint64(4));
        // A new note starts dirty so it will be synced.
        QVERIFY(n.dirty);
        // Each instantiation is a new note with its own copy of the tags.
        const Note again = TemplateCatalog::instantiate(builtins.at(index), QStringLiteral("parent-1"), 5);
        QVERIFY(again.uuid != n.uuid);
        // Appending to the made note's tags must leave the template's tags as they were.
        n.tagIds.append(QStringLiteral("x"));
        QCOMPARE(builtins.at(index).tags, tags);
    }

    void instantiateCustomFromDistill()
    {
        NotePtr source =
            vaultNote(NoteKind::Distill, QStringLiteral("My distill"), QStringLiteral("v1 body"),
                      {{QStringLiteral("is_template"), QStringLiteral("true")},
                       {QStringLiteral("template_desc"), QStringLiteral("Saved from My distill")},
                       {QStringLiteral("mode"), QStringLiteral("deep")}},
                      {QStringLiteral("kept-tag")});
        const auto custom = TemplateCatalog::fromVault({source});
        QCOMPARE(custom.size(), 1);
        const Note made = TemplateCatalog::instantiate(custom.at(0), QStringLiteral("p"), 2);
        QCOMPARE(made.title, QStringLiteral("My distill"));
        QCOMPARE(made.body, QStringLiteral("v1 body"));
        // mode keeps its value "deep", distill's other keys are added blank, and the marker fields
        // is_template and template_desc are not carried over.
        QCOMPARE(made.fields, (FieldMap{{QStringLiteral("coverage"), QString()},
                                        {QStringLiteral("mode"), QStringLiteral("deep")},
                                        {QStringLiteral("source_file"), QString()},
                                        {QStringLiteral("sha"), QString()},
                                        {QStringLiteral("bytes"), QString()}}));
        QCOMPARE(made.tagIds, QStringList{QStringLiteral("kept-tag")});
        // origin names the custom id, so a made note can be traced to its source template.
        QCOMPARE(made.origin, std::optional<QString>(QStringLiteral("template:custom.") + source->uuid));

        // The template reads the source as it is at each instantiation; notes
        // made earlier keep their copy.
        source->body = QStringLiteral("v2 body");
        const Note later = TemplateCatalog::instantiate(custom.at(0), QStringLiteral("p"), 3);
        // The edit made to the source object after fromVault shows up in the next instantiation.
        QCOMPARE(later.body, QStringLiteral("v2 body"));
        QCOMPARE(made.body, QStringLiteral("v1 body"));
    }

    void markAsTemplate_data()
    {
        QTest::addColumn<QString>("earlierDesc");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("expectedDesc");
        // A padded description is trimmed, a new one replaces the earlier one, and a blank one
        // keeps what was there.
        QTest::newRow("sets trimmed description") << ""
                                                  << "  Saved from X  "
                                                  << "Saved from X";
        QTest::newRow("replaces earlier description") << "old"
                                                      << "new"
                                                      << "new";
        QTest::newRow("blank keeps earlier") << "old"
                                             << "   "
                                             << "old";
    }
    void markAsTemplate()
    {
        QFETCH(QString, earlierDesc);
        QFETCH(QString, description);
        QFETCH(QString, expectedDesc);
        Note n = Note::create(QStringLiteral("T"), QStringLiteral("b"));
        // An empty earlierDesc means the row starts without a template_desc key at all.
        if (!earlierDesc.isEmpty())
            n.fields.set(QStringLiteral("template_desc"), earlierDesc);
        TemplateCatalog::markAsTemplate(n, description);
        QCOMPARE(n.fields.get(QStringLiteral("is_template")), std::optional<QString>(QStringLiteral("true")));
        QCOMPARE(n.fields.value(QStringLiteral("template_desc")), expectedDesc);
        // Reading the marked note back through fromVault gives the description that was stored.
        const auto custom = TemplateCatalog::fromVault({std::make_shared<Note>(n)});
        QCOMPARE(custom.size(), 1);
        QCOMPARE(custom.at(0).description, expectedDesc);
    }

    void blankDescriptionWithoutEarlierOneLeavesKeyAbsent()
    {
        Note n = Note::create(QStringLiteral("T"), QStringLiteral("b"));
        TemplateCatalog::markAsTemplate(n, QStringLiteral("  "));
        // A blank description with nothing earlier adds no key, so fromVault uses its default
        // text.
        QVERIFY(!n.fields.contains(QStringLiteral("template_desc")));
        QCOMPARE(TemplateCatalog::fromVault({std::make_shared<Note>(n)}).at(0).description,
                 QStringLiteral("Custom template"));
    }
};

// QTEST_APPLESS_MAIN creates no application object; these tests call the catalog directly and need
// no event loop.
QTEST_APPLESS_MAIN(TestTemplates)
#include "tst_templates.moc"
