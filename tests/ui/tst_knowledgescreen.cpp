// The Knowledge tab (Parts 4.5 and 4.6): the tree, the workspace, the node
// page and the operations that write nodes, offscreen.

#include "app/tallowickapp.h"
#include "database/noterepository.h"
#include "database/tallowickdatabase.h"
#include "home/homeshell.h"
#include "knowledge/deepnotechrome.h"
#include "knowledge/knowledgedialogs.h"
#include "knowledge/knowledgenodepage.h"
#include "knowledge/knowledgepanes.h"
#include "knowledge/knowledgescreen.h"
#include "knowledge/knowledgetreemodel.h"
#include "knowledge/knowledgetreeview.h"
#include "knowledge/textcontroller.h"
#include "registry/serviceregistry.h"
#include "registry/stickyproviders.h"
#include "registry/storeproviders.h"
#include "scripteddialogs.h"
#include "services/notepushtarget.h"
#include "shared/pagestack.h"
#include "stickies/stickycontroller.h"
#include "theme/tallowickfonts.h"
#include "theme/tallowicktheme.h"
#include "vaultfixture.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>

using namespace tallowick;

namespace {

// Answers every KnowledgeDialogs request at once from queued answers, so tests can drive the
// field, edit, import and list dialogs with no window open. The add, edit and list calls also
// record a title, so a test can check which dialog ran and in what order.
struct ScriptedKnowledgeDialogs : KnowledgeDialogs
{
    // Answers for addField, used front first. An empty queue answers nullopt, which the screen
    // treats like a dismissed dialog.
    QList<std::optional<FieldEntry>> fieldAnswers;
    // Pairs of choice and new value for editField. When the queue is empty, editField reports
    // Cancel with the unchanged value.
    QList<std::pair<EditChoice, QString>> editAnswers;
    // Every chooseImportFile call returns this same optional without using it up, so one path can
    // serve repeated imports. Leaving it unset means no file was chosen.
    std::optional<QString> file;
    // Dialog titles in call order. Edit titles carry the field key, for example "Edit · mode" for
    // the key "mode".
    QStringList titles;
    // Holds one entry for each showList call, so lists.last() is the latest warning list. It does
    // not line up with titles, which also records add and edit calls.
    QList<QStringList> lists;

    void addField(QWidget *, std::function<void(std::optional<FieldEntry>)> done) override
    {
        titles.append(QStringLiteral("Add field"));
        // takeFirst removes the answer, so two addField calls in a row take two different queued
        // entries.
        done(fieldAnswers.isEmpty() ? std::nullopt : fieldAnswers.takeFirst());
    }
    void editField(QWidget *, const QString &key, const QString &value,
                   std::function<void(EditChoice, QString)> done) override
    {
        titles.append(QStringLiteral("Edit · ") + key);
        if (editAnswers.isEmpty())
            return done(EditChoice::Cancel, value);
        const auto a = editAnswers.takeFirst();
        done(a.first, a.second);
    }
    void chooseImportFile(QWidget *, std::function<void(std::optional<QString>)> done) override
    {
        // The same optional is passed each time; the import code decides what an empty result
        // means.
        done(file);
    }
    void showList(QWidget *, const QString &title, const QString &, const QStringList &items,
                  std::function<void()> done) override
    {
        titles.append(title);
        lists.append(items);
        // The callback may be empty. Calling an empty std::function would throw bad_function_call,
        // so it is checked first.
        if (done)
            done();
    }
};

// Wires one KnowledgeScreen to a fresh vault. The registry and the second repository share the
// vault's database, so writes made through `other` reach the screen only by its own reload path.
// The scripted dialogs are installed before any test step runs.
struct Fixture
{
    VaultFixture vault;
    // The screen takes its services from this registry. Because it is built over the same
    // database, stored() reads exactly what the screen wrote.
    ServiceRegistry registry{*vault.db};
    ScriptedDialogs dialogs;
    ScriptedKnowledgeDialogs kdialogs;
    // Another writer of the same vault (the programmer API, sync).
    NoteRepository other{*vault.db};
    // Held by unique_ptr so a test can destroy the screen partway through and check that disposal
    // saves, or reset it before a parent widget goes away.
    std::unique_ptr<KnowledgeScreen> screen;
    // Collects every snackBarRequested text in order; tests read last() for the result of the most
    // recent operation.
    QStringList messages;

    // The default width of 1100 gives the split layout in wideLayoutAndFocus, while 600 gives the
    // narrow layouts; only the width varies between tests.
    explicit Fixture(int width = 1100)
    {
        screen = std::make_unique<KnowledgeScreen>(registry);
        screen->setDialogRunner(&dialogs);
        screen->setKnowledgeDialogs(&kdialogs);
        screen->resize(width, 760);
        QObject::connect(screen.get(), &KnowledgeScreen::snackBarRequested,
                         [this](const QString &m) { messages.append(m); });
    }

    // Builds a note and stores it through `other`, as another writer would. The screen sees the
    // note only after settle() lets its change handling run. A null parent leaves parentNoteId
    // unset, which makes the note top level.
    NotePtr add(const QString &title, NoteKind kind, const NotePtr &parent = nullptr, qint64 sortOrder = 0)
    {
        NoteCreateOptions o;
        o.kind = kind;
        // Defaults to zero. Tests that pass a loop counter get children whose order is fixed by
        // this value.
        o.sortOrder = sortOrder;
        if (parent)
            o.parentNoteId = parent->uuid;
        auto n = std::make_shared<Note>(Note::create(title, QString(), o));
        other.upsert(n);
        return n;
    }
    // Runs pending events twice, so work that is posted while the first pass runs is also done
    // before the test asserts.
    void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // Reads the database directly rather than the screen's copy, so assertions see what was really
    // written, including version numbers.
    NotePtr stored(const QString &uuid) const { return vault.db->noteByUuid(uuid); }
    KnowledgeNodePage *page() const { return screen->nodePage(); }
};

// Keeps the list's order, so the sort and move assertions compare whole title sequences.
QStringList titlesOf(const QList<NotePtr> &notes)
{
    QStringList out;
    for (const NotePtr &n : notes)
        out.append(n->title);
    return out;
}

} // namespace

class TestKnowledgeScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before all tests. screenshotSmoke switches the theme for each row and puts the
    // dark theme back when it ends, so every other test sees the dark palette.
    void initTestCase()
    {
        TallowickFonts::loadAll();
        TallowickTheme::dark().apply(*qApp);
    }

    // Roots -------------------------------------------------------------

    void emptyVaultShowsEmptyTree()
    {
        Fixture f;
        QVERIFY(!f.screen->isLoading());
        QVERIFY(f.screen->roots().isEmpty());
        // isVisibleTo checks visibility relative to the screen itself, which works even though the
        // screen is never shown here.
        QVERIFY(f.screen->findChild<QWidget *>(QStringLiteral("emptyTree"))->isVisibleTo(f.screen.get()));
        QCOMPARE(f.screen->nodeCount(), 0);
    }

    // With 45 top-level Capture notes and no knowledge-kind note, the screen falls back to 40 of
    // them, newest first. "plain 44" was added last and comes first.
    void fallbackRootsAreFortyNewestTopLevelNotes()
    {
        Fixture f;
        for (int i = 0; i < 45; ++i)
            f.add(QStringLiteral("plain %1").arg(i, 2, 10, QLatin1Char('0')), NoteKind::Capture);
        f.settle();
        QCOMPARE(f.screen->roots().size(), 40);
        QCOMPARE(f.screen->roots().first()->title, QStringLiteral("plain 44"));
        QCOMPARE(f.screen->treeModel()->rowCount(), 40);
        // A knowledge note makes the real roots win.
        f.add(QStringLiteral("Atlas"), NoteKind::Atlas);
        f.settle();
        QCOMPARE(titlesOf(f.screen->roots()), QStringList{QStringLiteral("Atlas")});
    }

    void rootsAndChildrenSortWithDifferentCaseRules()
    {
        Fixture f;
        auto b = f.add(QStringLiteral("beta"), NoteKind::Atlas);
        f.add(QStringLiteral("Alpha"), NoteKind::Atlas);
        f.add(QStringLiteral("gamma"), NoteKind::Atlas);
        f.add(QStringLiteral("beta child"), NoteKind::Capture, b);
        f.add(QStringLiteral("Zed"), NoteKind::Capture, b);
        f.add(QStringLiteral("apple"), NoteKind::Capture, b);
        f.settle();
        // Roots: lower-cased titles; children: plain (upper case first).
        QCOMPARE(titlesOf(f.screen->roots()), (QStringList{"Alpha", "beta", "gamma"}));
        QCOMPARE(titlesOf(f.screen->childrenOf(b->uuid)), (QStringList{"Zed", "apple", "beta child"}));
    }

    // The model's quiet reload ----------------------------------------

    void modelDiffKeepsUnchangedRows_data()
    {
        // A tree as "root:child,child;child:grandchild"; the second is the
        // tree after the change.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        // The spec syntax is parent:child,child, with segments separated by ';'. Parents that
        // never appear as a child become roots, in the order they are written. "A:a1,a2;B:b1;a1:x"
        // gives the roots A and B, with x under a1.
        QTest::newRow("insert") << "A:a1,a2"
                                << "A:a1,a3,a2";
        QTest::newRow("remove") << "A:a1,a2,a3"
                                << "A:a1,a3";
        QTest::newRow("swap") << "A:a1,a2,a3"
                              << "A:a2,a1,a3";
        QTest::newRow("reverse") << "A:a1,a2,a3,a4"
                                 << "A:a4,a3,a2,a1";
        // a1 moves, together with its child x, from A to B. The diff must move the subtree and not
        // rebuild it.
        QTest::newRow("reparent") << "A:a1,a2;B:b1;a1:x"
                                  << "A:a2;B:b1,a1;a1:x";
        // "Z" has no colon, so it becomes a childless root placed before A.
        QTest::newRow("new root") << "A:a1"
                                  << "Z;A:a1";
        // An empty spec gives no roots, so the model must empty itself without a reset.
        QTest::newRow("all gone") << "A:a1"
                                  << "";
    }
    // After a second setTree, the model must emit no modelReset and must end up with the same
    // shape as a model built fresh. Persistent indexes of nodes that are still present must also
    // point at their current rows.
    void modelDiffKeepsUnchangedRows()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QHash<QString, NotePtr> notes;
        // Each name is created once, with its uuid equal to the name, so the before and after
        // trees share NotePtrs the way a reload of the same notes would.
        auto note = [&](const QString &name) {
            if (!notes.contains(name)) {
                auto n = std::make_shared<Note>(Note::create(name, QString()));
                n->uuid = name;
                notes.insert(name, n);
            }
            return notes.value(name);
        };
        // Works in two passes. The first collects every child, and the second adds as roots only
        // the parents never seen as a child, so a parent segment written after its own child
        // segment is still not a root.
        auto parse = [&](const QString &spec, QList<NotePtr> &roots, KnowledgeTreeModel::ChildMap &children) {
            QSet<QString> childNames;
            for (const QString &part : spec.split(u';', Qt::SkipEmptyParts)) {
                // Section 0 is the text before the first colon, or the whole part when there is no
                // colon.
                const QString parent = part.section(u':', 0, 0);
                // Everything after the first colon. For "Z" this is empty, and SkipEmptyParts then
                // yields no children.
                for (const QString &c : part.section(u':', 1).split(u',', Qt::SkipEmptyParts)) {
                    children[parent].append(note(c));
                    childNames.insert(c);
                }
            }
            for (const QString &part : spec.split(u';', Qt::SkipEmptyParts)) {
                const QString parent = part.section(u':', 0, 0);
                if (!childNames.contains(parent))
                    roots.append(note(parent));
            }
        };
        // Flattens the model depth-first into lines such as "-a1", with one dash for each level of
        // depth. Along the way it checks that each index reports the parent and the DepthRole that
        // the walk implies.
        auto dump = [](const KnowledgeTreeModel &m) {
            QStringList out;
            // Wrapped in std::function so the lambda can call itself for the subtree of each row.
            std::function<void(const QModelIndex &, int)> walk = [&](const QModelIndex &p, int depth) {
                for (int r = 0; r < m.rowCount(p); ++r) {
                    const QModelIndex i = m.index(r, 0, p);
                    out.append(QString(depth, u'-') + i.data(KnowledgeTreeModel::UuidRole).toString());
                    // On a mismatch, QCOMPARE records the failure and returns only from this
                    // lambda, so dump still returns whatever it has collected so far.
                    QCOMPARE(i.parent(), p);
                    QCOMPARE(i.data(KnowledgeTreeModel::DepthRole).toInt(), depth);
                    walk(i, depth + 1);
                }
            };
            walk({}, 0);
            return out;
        };
        QList<NotePtr> roots1, roots2;
        KnowledgeTreeModel::ChildMap children1, children2;
        parse(before, roots1, children1);
        parse(after, roots2, children2);
        KnowledgeTreeModel model;
        model.setTree(roots1, children1);
        QList<QPersistentModelIndex> kept;
        QStringList keptUuids;
        // Takes persistent indexes for every name placed in the before tree, so the check below
        // can see whether rows stayed in place through the update.
        for (const QString &name : notes.keys()) {
            const QModelIndex i = model.indexOf(name);
            if (i.isValid()) {
                kept.append(i);
                keptUuids.append(name);
            }
        }
        // setTree on a model that is already filled must not emit modelReset; that is the point of
        // the quiet reload.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        model.setTree(roots2, children2);
        QCOMPARE(resets.count(), 0);
        // A reference model built from scratch from the after tree; dump compares the two row by
        // row.
        KnowledgeTreeModel fresh;
        fresh.setTree(roots2, children2);
        QCOMPARE(dump(model), dump(fresh));
        for (qsizetype i = 0; i < kept.size(); ++i) {
            // Nodes that are missing from the after tree are skipped, because they have no current
            // index.
            if (!fresh.contains(keptUuids.at(i)))
                continue;
            // A node still under the same parent keeps its index.
            const QModelIndex now = model.indexOf(keptUuids.at(i));
            // A persistent index that the model left invalid is not checked. One that is still
            // valid must equal the node's current index.
            if (kept.at(i).isValid())
                QCOMPARE(QModelIndex(kept.at(i)), now);
        }
    }

    // Adding ------------------------------------------------------------

    void addChildTitles_data()
    {
        // existing is the number of Section children already under the Distill. The new child's
        // expected title, sortOrder and field keys follow from it.
        QTest::addColumn<int>("existing");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("fieldKeys");
        // With 2 sections already present the new one is number 3, written with two digits as "03
        // · Section"; 10 existing sections give "11 · Section".
        QTest::newRow("third section") << 2 << int(NoteKind::Section) << QStringLiteral("03 · Section")
                                       << QStringList{"section_index", "atlas_role"};
        QTest::newRow("first section") << 0 << int(NoteKind::Section) << QStringLiteral("01 · Section")
                                       << QStringList{"section_index", "atlas_role"};
        QTest::newRow("eleventh section") << 10 << int(NoteKind::Section) << QStringLiteral("11 · Section")
                                          << QStringList{"section_index", "atlas_role"};
        // Flower and capture titles are fixed text that ignores the count. Only the field keys
        // differ, and a capture has none.
        QTest::newRow("flower") << 2 << int(NoteKind::Flower) << QStringLiteral("New flower")
                                << QStringList{"constellation_id", "mission_band"};
        QTest::newRow("capture") << 1 << int(NoteKind::Capture) << QStringLiteral("New capture")
                                 << QStringList{};
    }
    void addChildTitles()
    {
        QFETCH(int, existing);
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(QStringList, fieldKeys);
        Fixture f;
        auto distill = f.add(QStringLiteral("Distill"), NoteKind::Distill);
        // Children get sortOrder 0 to existing-1 and kind Section in every row, whatever kind the
        // row then adds.
        for (int i = 0; i < existing; ++i)
            f.add(QStringLiteral("child %1").arg(i), NoteKind::Section, distill, i);
        f.settle();
        // addChild stores the new node, selects it and expands its parent; the checks below cover
        // each of these effects.
        f.screen->addChild(distill, NoteKind(kind));
        const NotePtr made = f.screen->selected();
        QVERIFY(made);
        QCOMPARE(made->title, title);
        // With children at 0 and 1, the new child gets 2; in every row here it equals the existing
        // count.
        QCOMPARE(made->sortOrder, qint64(existing));
        QCOMPARE(made->parentNoteId, std::optional<QString>(distill->uuid));
        QStringList keys;
        // The key list is compared in order, so the fields must come back in the order they were
        // set.
        for (const auto &e : made->fields)
            keys.append(e.first);
        QCOMPARE(keys, fieldKeys);
        QVERIFY(f.screen->expanded().contains(distill->uuid));
        QVERIFY(f.stored(made->uuid));
        QCOMPARE(f.screen->titleController()->text(), title);
        // Expansion is checked both in the screen's expanded set and in the view, because the two
        // are kept separately.
        QVERIFY(f.screen->treeView()->isExpanded(f.screen->treeModel()->indexOf(distill->uuid)));
    }

    void addSiblingTitles()
    {
        Fixture f;
        auto section = f.add(QStringLiteral("Loose section"), NoteKind::Section);
        f.add(QStringLiteral("Atlas"), NoteKind::Atlas);
        f.settle();
        // Both top-level notes are roots here, the loose section as well as the Atlas.
        QCOMPARE(f.screen->roots().size(), 2);
        // A sibling with no parent stays top level. It is titled "New section" with no number and
        // takes sortOrder 2, after the two roots.
        f.screen->addSibling(section, NoteKind::Section);
        NotePtr made = f.screen->selected();
        QCOMPARE(made->title, QStringLiteral("New section"));
        QVERIFY(!made->parentNoteId);
        QCOMPARE(made->sortOrder, qint64(2));
        // Below a parent a sibling is a child of that parent, numbered.
        auto distill = f.add(QStringLiteral("D"), NoteKind::Distill);
        auto first = f.add(QStringLiteral("01"), NoteKind::Section, distill);
        f.settle();
        // Under a parent, a sibling is numbered like a child: one section already under D makes
        // this one "02 · Section".
        f.screen->addSibling(first, NoteKind::Section);
        QCOMPARE(f.screen->selected()->title, QStringLiteral("02 · Section"));
        QCOMPARE(f.screen->selected()->parentNoteId, std::optional<QString>(distill->uuid));
    }

    void addRootSelectsNewAtlas()
    {
        Fixture f;
        // Works on an empty vault. The new atlas gets an "# Atlas" body and is expanded at once.
        f.screen->addRoot();
        const NotePtr root = f.screen->selected();
        QCOMPARE(root->title, QStringLiteral("New atlas"));
        QCOMPARE(root->kind, QStringLiteral("atlas"));
        QVERIFY(root->body.startsWith(QStringLiteral("# Atlas")));
        QCOMPARE(f.screen->roots().size(), 1);
        QVERIFY(f.screen->expanded().contains(root->uuid));
        // The workspace stack is named after the selected node's uuid, which shows whose workspace
        // is on display.
        QCOMPARE(f.screen->workspaceStack()->objectName(), QStringLiteral("knowledge-ws-") + root->uuid);
    }

    // Selecting and saving ---------------------------------------------

    void selectSavesPreviousOnlyWhenTextDiffers()
    {
        // Switching away from a node with no edits must not write it, so its version stays the
        // same. A rename then switching away writes it exactly once, giving version+1.
        Fixture f;
        auto a = f.add(QStringLiteral("A"), NoteKind::Atlas);
        auto b = f.add(QStringLiteral("B"), NoteKind::Atlas);
        f.settle();
        f.screen->select(a);
        const qint64 version = a->version;
        f.screen->select(b);
        QCOMPARE(f.stored(a->uuid)->version, version);
        f.screen->select(a);
        // The controller holds the typed text apart from the stored note until a save happens.
        f.screen->titleController()->setText(QStringLiteral("A renamed"));
        f.screen->select(b);
        QCOMPARE(f.stored(a->uuid)->title, QStringLiteral("A renamed"));
        QCOMPARE(f.stored(a->uuid)->version, version + 1);
        // After the switch the controller shows B's title, not the edited A title.
        QCOMPARE(f.screen->titleController()->text(), QStringLiteral("B"));
    }

    void hidingTheScreenSavesTheSelectedNode()
    {
        Fixture f;
        auto a = f.add(QStringLiteral("A"), NoteKind::Atlas);
        f.settle();
        // Shown first, so that hide() is a real change of visibility.
        f.screen->show();
        f.screen->select(a);
        f.screen->bodyController()->setText(QStringLiteral("typed"));
        // Hiding saves the typed body; resetting the pointer below checks that destruction saves
        // too.
        f.screen->hide();
        QCOMPARE(f.stored(a->uuid)->body, QStringLiteral("typed"));
        // And disposing saves too.
        f.screen->bodyController()->setText(QStringLiteral("typed again"));
        // Destroys the screen; its teardown must write the body that is still unsaved.
        f.screen.reset();
        QCOMPARE(f.stored(a->uuid)->body, QStringLiteral("typed again"));
    }

    void reloadFollowsRevisionKeepingSelectionExpansionAndText()
    {
        Fixture f;
        auto atlas = f.add(QStringLiteral("Atlas"), NoteKind::Atlas);
        auto flower = f.add(QStringLiteral("Flower"), NoteKind::Flower, atlas);
        f.settle();
        f.screen->select(flower);
        f.screen->expandAll();
        // A persistent index, so the check can tell whether the Atlas row survives the reload in
        // place.
        const QPersistentModelIndex atlasIndex = f.screen->treeModel()->indexOf(atlas->uuid);
        QVERIFY(f.screen->treeView()->isExpanded(atlasIndex));
        // Unsaved typing that the reload below must not overwrite.
        f.screen->titleController()->setText(QStringLiteral("Flower (typing)"));
        // A peer adds a sibling and renames the atlas.
        auto peer = f.add(QStringLiteral("Another flower"), NoteKind::Flower, atlas, 5);
        // The rename goes through `other`, so the screen learns of it only from its reload.
        f.other.update(atlas->uuid, [](Note &n) { n.title = QStringLiteral("Atlas renamed"); });
        f.settle();
        QCOMPARE(f.screen->childrenOf(atlas->uuid).size(), 2);
        QVERIFY(f.screen->treeModel()->contains(peer->uuid));
        // The quiet reload keeps the old index valid and expanded, and shows the new title on it.
        QVERIFY(atlasIndex.isValid());
        QVERIFY(f.screen->treeView()->isExpanded(atlasIndex));
        QCOMPARE(atlasIndex.data().toString(), QStringLiteral("Atlas renamed"));
        QCOMPARE(f.screen->selected()->uuid, flower->uuid);
        // The stored title is still "Flower", yet the controller, the page field and the current
        // index all keep the state the user had.
        QCOMPARE(f.screen->titleController()->text(), QStringLiteral("Flower (typing)"));
        QCOMPARE(f.screen->treeView()->currentIndex(), f.screen->treeModel()->indexOf(flower->uuid));
        QCOMPARE(f.page()->titleField()->text(), QStringLiteral("Flower (typing)"));
    }

    // A row tap selects and expands, and a second tap leaves the row expanded. Only a tap on the
    // expander collapses the row and removes it from the expanded set.
    void tapExpandsButNeverCollapses()
    {
        Fixture f;
        auto atlas = f.add(QStringLiteral("Atlas"), NoteKind::Atlas);
        f.add(QStringLiteral("Flower"), NoteKind::Flower, atlas);
        f.settle();
        const QModelIndex index = f.screen->treeModel()->indexOf(atlas->uuid);
        // Emitting the view's signal directly stands for a tap without sending mouse events.
        Q_EMIT f.screen->treeView()->rowTapped(index);
        QVERIFY(f.screen->treeView()->isExpanded(index));
        QCOMPARE(f.screen->selected()->uuid, atlas->uuid);
        Q_EMIT f.screen->treeView()->rowTapped(index);
        QVERIFY(f.screen->treeView()->isExpanded(index));
        Q_EMIT f.screen->treeView()->expanderTapped(index);
        QVERIFY(!f.screen->treeView()->isExpanded(index));
        QVERIFY(!f.screen->expanded().contains(atlas->uuid));
    }

    // Deleting ----------------------------------------------------------

    void deleteTextCountsDirectChildren_data()
    {
        QTest::addColumn<int>("children");
        QTest::addColumn<QString>("text");
        // Only direct children are counted. With 3 children, each holding one grandchild, the text
        // says 3 even though all 7 notes are tombstoned.
        QTest::newRow("three") << 3 << QStringLiteral("Soft-delete “Atlas” and 3 direct child branch(es).");
        QTest::newRow("none") << 0 << QStringLiteral("Soft-delete “Atlas”.");
    }
    void deleteTextCountsDirectChildren()
    {
        QFETCH(int, children);
        QFETCH(QString, text);
        Fixture f;
        auto atlas = f.add(QStringLiteral("Atlas"), NoteKind::Atlas);
        QList<NotePtr> all{atlas};
        for (int i = 0; i < children; ++i) {
            auto c = f.add(QStringLiteral("c%1").arg(i), NoteKind::Flower, atlas, i);
            all.append(c);
            // Each child gets one Distill grandchild, so `all` holds 1 + 2×children notes.
            all.append(f.add(QStringLiteral("g%1").arg(i), NoteKind::Distill, c));
        }
        f.settle();
        // true confirms the delete dialog; false would cancel it.
        f.dialogs.answers = {true};
        f.screen->deleteNode(atlas);
        QCOMPARE(f.dialogs.titles, QStringList{"Remove node?"});
        QCOMPARE(f.dialogs.texts, QStringList{text});
        QCOMPARE(f.dialogs.tones, QList<DialogRunner::Tone>{DialogRunner::Tone::Destructive});
        for (const NotePtr &n : all)
            QVERIFY2(f.stored(n->uuid)->tombstone, qPrintable(n->title));
        QVERIFY(f.screen->roots().isEmpty());
    }

    void deleteCancelledChangesNothing()
    {
        Fixture f;
        auto atlas = f.add(QStringLiteral("Atlas"), NoteKind::Atlas);
        f.settle();
        // false cancels the dialog, so the atlas must stay live.
        f.dialogs.answers = {false};
        f.screen->deleteNode(atlas);
        QVERIFY(!f.stored(atlas->uuid)->tombstone);
    }

    // Deleting the selected child moves the selection to its parent. Deleting a root clears the
    // selection, both controllers and the workspace stack.
    void deleteSelectionRules()
    {
        Fixture f;
        auto atlas = f.add(QStringLiteral("Atlas"), NoteKind::Atlas);
        auto flower = f.add(QStringLiteral("Flower"), NoteKind::Flower, atlas);
        f.settle();
        f.screen->select(flower);
        f.dialogs.answers = {true};
        f.screen->deleteNode(flower);
        QCOMPARE(f.screen->selected()->uuid, atlas->uuid);
        QCOMPARE(f.screen->titleController()->text(), QStringLiteral("Atlas"));
        f.dialogs.answers = {true};
        f.screen->deleteNode(atlas);
        QVERIFY(!f.screen->selected());
        QVERIFY(f.screen->titleController()->text().isEmpty());
        QVERIFY(f.screen->bodyController()->text().isEmpty());
        // workspaceStack returns null once nothing is selected.
        QVERIFY(!f.screen->workspaceStack());
    }

    // Tags and moves ----------------------------------------------------

    void toggleTagTrimsAndToggles()
    {
        Fixture f;
        auto atlas = f.add(QStringLiteral("Atlas"), NoteKind::Atlas);
        f.settle();
        f.screen->select(atlas);
        // Surrounding spaces are trimmed before the tag is stored. Toggling the same tag again
        // removes it, and a tag that is blank after trimming changes nothing.
        f.screen->toggleTag(atlas, QStringLiteral("  topic  "));
        QCOMPARE(f.stored(atlas->uuid)->tagIds, QStringList{"topic"});
        f.screen->toggleTag(atlas, QStringLiteral("topic"));
        QVERIFY(f.stored(atlas->uuid)->tagIds.isEmpty());
        f.screen->toggleTag(atlas, QStringLiteral("   "));
        QVERIFY(f.stored(atlas->uuid)->tagIds.isEmpty());
        // Through the page's Add tag dialog.
        f.dialogs.answers = {QStringLiteral("  project ")};
        f.page()->askTag();
        QCOMPARE(f.dialogs.titles.last(), QStringLiteral("Add tag"));
        QCOMPARE(f.stored(atlas->uuid)->tagIds, QStringList{"project"});
    }

    void moveFirstChild_data()
    {
        QTest::addColumn<bool>("up");
        QTest::addColumn<QStringList>("order");
        // Moving the first child up does nothing, because no sibling is above it. Moving it down
        // swaps it with the second child.
        QTest::newRow("up does nothing") << true << QStringList{"one", "two", "three"};
        QTest::newRow("down swaps") << false << QStringList{"two", "one", "three"};
    }
    void moveFirstChild()
    {
        QFETCH(bool, up);
        QFETCH(QStringList, order);
        Fixture f;
        auto atlas = f.add(QStringLiteral("Atlas"), NoteKind::Atlas);
        auto one = f.add(QStringLiteral("one"), NoteKind::Flower, atlas, 0);
        f.add(QStringLiteral("two"), NoteKind::Flower, atlas, 1);
        f.add(QStringLiteral("three"), NoteKind::Flower, atlas, 2);
        f.settle();
        // Expanded first, so the check that the parent is still expanded after the move means
        // something.
        f.screen->expandAll();
        f.screen->moveNode(one, up);
        // The order is checked in the screen's data and again in the model's rows, so the model
        // must reorder its rows as well.
        QCOMPARE(titlesOf(f.screen->childrenOf(atlas->uuid)), order);
        const QModelIndex parent = f.screen->treeModel()->indexOf(atlas->uuid);
        QStringList rows;
        for (int r = 0; r < f.screen->treeModel()->rowCount(parent); ++r)
            rows.append(f.screen->treeModel()->index(r, 0, parent).data().toString());
        QCOMPARE(rows, order);
        QVERIFY(f.screen->treeView()->isExpanded(parent));
    }

    // Keys on the tree view: Ctrl+Down moves the selected node, Insert adds a child to it, and
    // Delete asks for confirmation. A plain Down moves the selection to the next row.
    void keyboardMovesDeletesAndAdds()
    {
        Fixture f;
        auto atlas = f.add(QStringLiteral("Atlas"), NoteKind::Atlas);
        auto one = f.add(QStringLiteral("one"), NoteKind::Flower, atlas, 0);
        f.add(QStringLiteral("two"), NoteKind::Flower, atlas, 1);
        f.settle();
        f.screen->show();
        // Key clicks need an exposed window to arrive at the view.
        QVERIFY(QTest::qWaitForWindowExposed(f.screen.get()));
        f.screen->expandAll();
        f.screen->select(one);
        QTest::keyClick(f.screen->treeView(), Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(titlesOf(f.screen->childrenOf(atlas->uuid)), (QStringList{"two", "one"}));
        QTest::keyClick(f.screen->treeView(), Qt::Key_Insert);
        // Insert adds a child under the selected "one", and the child comes out as a flower.
        QCOMPARE(f.screen->selected()->parentNoteId, std::optional<QString>(one->uuid));
        QCOMPARE(f.screen->selected()->title, QStringLiteral("New flower"));
        // Cancels the delete, so the test checks only that the dialog opened.
        f.dialogs.answers = {false};
        QTest::keyClick(f.screen->treeView(), Qt::Key_Delete);
        QCOMPARE(f.dialogs.titles, QStringList{"Remove node?"});
        // Arrows walk the rows and select.
        f.screen->select(atlas);
        // "one" now sits below "two", so the row after Atlas is "two".
        QTest::keyClick(f.screen->treeView(), Qt::Key_Down);
        QCOMPARE(f.screen->selected()->title, QStringLiteral("two"));
    }

    // Seed and import ---------------------------------------------------

    void demoSeedExpandsEveryParentAndSelectsFirstRoot()
    {
        Fixture f;
        f.screen->seedDemoHierarchy();
        // On failure, the collected snack-bar texts are printed as the diagnostic.
        QVERIFY2(!f.screen->roots().isEmpty(), qPrintable(f.messages.join('\n')));
        QCOMPARE(f.messages.last(), QStringLiteral("Loaded 43 hierarchy nodes"));
        QCOMPARE(f.screen->selected()->uuid, f.screen->roots().first()->uuid);
        const QList<NotePtr> all = f.other.getAll();
        // Every node's parent must be expanded, and so must every root, even a root without
        // children.
        for (const NotePtr &n : all) {
            if (n->parentNoteId)
                QVERIFY(f.screen->expanded().contains(*n->parentNoteId));
            else
                QVERIFY(f.screen->expanded().contains(n->uuid));
        }
        // The reverse check: each expanded uuid that has rows must be open in the view. Rows
        // without children are skipped, because a view does not expand them.
        for (const QString &uuid : f.screen->expanded()) {
            const QModelIndex index = f.screen->treeModel()->indexOf(uuid);
            if (index.isValid() && f.screen->treeModel()->rowCount(index) > 0)
                QVERIFY(f.screen->treeView()->isExpanded(index));
        }
        // A clean seed shows no warning list.
        QVERIFY(f.kdialogs.lists.isEmpty());
    }

    void seedFailureNamesTheError()
    {
        Fixture f;
        // A path that does not exist; the error is reported after the "Seed failed: " prefix.
        f.screen->setDemoPath(QStringLiteral("/nonexistent/seed.json"));
        f.screen->seedDemoHierarchy();
        QVERIFY(f.messages.last().startsWith(QStringLiteral("Seed failed: ")));
    }

    void importShowsWarningsAndNamesFailures()
    {
        Fixture f;
        QTemporaryFile doc;
        QVERIFY(doc.open());
        // Built to raise three warnings: an unknown format, a second a1, and o1 whose parent is
        // absent. Of the four entries, three load: the first a1 keeps its title, and the orphan o1
        // still loads.
        doc.write(R"({"format":"other","nodes":[
            {"uuid":"a1","kind":"atlas","title":"Imported atlas"},
            {"uuid":"a1","kind":"atlas","title":"dup"},
            {"uuid":"f1","parentNoteId":"a1","kind":"flower","title":"Child"},
            {"uuid":"o1","parentNoteId":"missing","kind":"flower","title":"Orphan"}]})");
        doc.close();
        // chooseImportDocument gets this path from the file chooser in kdialogs.
        f.kdialogs.file = doc.fileName();
        f.screen->chooseImportDocument();
        QCOMPARE(f.messages.last(), QStringLiteral("Loaded 3 hierarchy nodes"));
        // The first root is selected, and it carries the first a1 entry's title, not "dup".
        QCOMPARE(f.screen->selected()->title, QStringLiteral("Imported atlas"));
        QVERIFY(f.screen->expanded().contains(QStringLiteral("a1")));
        QCOMPARE(f.kdialogs.titles.last(), QStringLiteral("Import warnings"));
        QCOMPARE(f.kdialogs.lists.last().size(), 3);
        QVERIFY(f.kdialogs.lists.last().at(0).startsWith(QStringLiteral("Unknown format")));
        QVERIFY(f.kdialogs.lists.last().at(1).startsWith(QStringLiteral("Duplicate uuid a1")));
        QVERIFY(f.kdialogs.lists.last().at(2).startsWith(QStringLiteral("Parent missing missing for o1")));
        // The origin is "import:" followed by the file's base name, with no directory.
        QCOMPARE(f.stored(QStringLiteral("a1"))->origin,
                 std::optional<QString>(QStringLiteral("import:") + QFileInfo(doc.fileName()).fileName()));

        // A JSON array root, which the importer rejects because the root must be an object.
        QTemporaryFile bad;
        QVERIFY(bad.open());
        bad.write("[1, 2]");
        bad.close();
        // importDocument takes the path directly and skips the file chooser.
        f.screen->importDocument(bad.fileName());
        QVERIFY(f.messages.last().startsWith(QStringLiteral("Import failed: ")));
        QVERIFY(f.messages.last().contains(QStringLiteral("root must be object")));
        // A failure is reported twice: as a snack-bar message and in an "Import failed" list
        // dialog.
        QCOMPARE(f.kdialogs.titles.last(), QStringLiteral("Import failed"));
    }

    // Face actions ------------------------------------------------------

    void faceActions()
    {
        Fixture f;
        auto distill = f.add(QStringLiteral("Distill"), NoteKind::Distill);
        f.settle();
        f.screen->select(distill);
        // The action works on the typed, unsaved body. Its two "## " headings become the child
        // sections A and B, and the body keeps the intro followed by a "## Sections" list.
        f.screen->bodyController()->setText(QStringLiteral("Intro\n\n## A\nx\n\n## B\ny"));
        f.screen->onFaceAction(QStringLiteral("sectionize"));
        QCOMPARE(f.messages.last(), QStringLiteral("Sectionized 2 child section(s)"));
        QCOMPARE(titlesOf(f.screen->childrenOf(distill->uuid)), (QStringList{"A", "B"}));
        QCOMPARE(f.screen->bodyController()->text(), QStringLiteral("Intro\n\n## Sections\n- A\n- B"));
        QVERIFY(f.screen->expanded().contains(distill->uuid));

        // sortOrder 5 places it after A and B.
        auto capture = f.add(QStringLiteral("Cap"), NoteKind::Capture, distill, 5);
        f.settle();
        f.screen->select(capture);
        // Promotion keeps the uuid, stores the kind "distill" and replaces the body with four
        // empty H2 headings.
        f.screen->onFaceAction(QStringLiteral("promote_distill"));
        QCOMPARE(f.messages.last(), QStringLiteral("Promoted to distill (same uuid)"));
        QCOMPARE(f.stored(capture->uuid)->kind, QStringLiteral("distill"));
        QCOMPARE(f.screen->bodyController()->text(),
                 QStringLiteral("## Job\n\n\n## Map\n\n\n## How\n\n\n## Never\n\n"));

        // An action that stores nothing leaves the stored note as it was and
        // the typed text in the fields.
        const qint64 version = f.stored(capture->uuid)->version;
        f.screen->titleController()->setText(QStringLiteral("Cap typed"));
        // An unknown action name writes nothing and keeps the typed title in the controller.
        f.screen->onFaceAction(QStringLiteral("sectionize-nope"));
        QCOMPARE(f.messages.last(), QStringLiteral("Unknown face action: sectionize-nope"));
        QCOMPARE(f.stored(capture->uuid)->title, QStringLiteral("Cap"));
        QCOMPARE(f.stored(capture->uuid)->version, version);
        QCOMPARE(f.screen->titleController()->text(), QStringLiteral("Cap typed"));
        const QString storedBody = f.stored(capture->uuid)->body;
        // A body with no "## " heading makes sectionize refuse. The stored title, body and version
        // all stay as they were.
        f.screen->bodyController()->setText(QStringLiteral("no headings here"));
        f.screen->onFaceAction(QStringLiteral("sectionize"));
        QCOMPARE(f.messages.last(), QStringLiteral("No ## H2 headings to sectionize"));
        QCOMPARE(f.stored(capture->uuid)->title, QStringLiteral("Cap"));
        QCOMPARE(f.stored(capture->uuid)->body, storedBody);
        QCOMPARE(f.stored(capture->uuid)->version, version);
        // Puts the controllers back to the stored values, so open_sticky starts from fields that
        // match storage.
        f.screen->titleController()->setText(QStringLiteral("Cap"));
        f.screen->bodyController()->setText(storedBody);

        // Opens a sticky for the same uuid; this is checked through the registry's sticky
        // controller.
        f.screen->onFaceAction(QStringLiteral("open_sticky"));
        QVERIFY(f.registry.read(stickyControllerProvider).isOpen(capture->uuid));
        QCOMPARE(f.messages.last(), QStringLiteral("Opened \"Cap\" as sticky (same uuid)"));
    }

    // Node page ---------------------------------------------------------

    void conflictCopyIsReadOnlyButItsFieldsSave()
    {
        Fixture f;
        auto copy = f.add(QStringLiteral("conflict · X"), NoteKind::Conflict);
        f.settle();
        f.screen->show();
        f.screen->select(copy);
        KnowledgeNodePage *page = f.page();
        // A Conflict note is read-only: its Save button reads "Read-only" and is disabled, and
        // both text fields refuse input.
        QVERIFY(page->isReadOnly());
        QCOMPARE(page->saveButton()->text(), QStringLiteral("Read-only"));
        QVERIFY(!page->saveButton()->isEnabled());
        QVERIFY(page->titleField()->isReadOnly());
        QVERIFY(page->bodyField()->isReadOnly());
        const qint64 version = f.stored(copy->uuid)->version;
        // Moving focus between the fields and calling saveIfDirty must leave the version
        // unchanged.
        page->titleField()->setFocus();
        page->bodyField()->setFocus();
        page->saveIfDirty();
        QCOMPARE(f.stored(copy->uuid)->version, version);
        // The fields pane stays editable on a read-only node, and adding a field there is stored.
        f.kdialogs.fieldAnswers = {
            KnowledgeDialogs::FieldEntry{QStringLiteral("note"), QStringLiteral("kept")}};
        // With false, the pane opens in the page's dock, where pane() exposes it.
        page->openFields(false);
        auto *pane = qobject_cast<KnowledgeFieldsPage *>(page->dock()->pane());
        QVERIFY(pane);
        pane->addField();
        QCOMPARE(f.stored(copy->uuid)->fields.value(QStringLiteral("note")), QStringLiteral("kept"));
    }

    void titleEnterSavesOnceAndMovesToBody()
    {
        Fixture f;
        auto atlas = f.add(QStringLiteral("Atlas"), NoteKind::Atlas);
        f.settle();
        f.screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.screen.get()));
        // The window must be active for focus changes and typed keys to reach the fields.
        f.screen->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.screen.get()));
        f.screen->select(atlas);
        KnowledgeNodePage *page = f.page();
        const qint64 version = f.stored(atlas->uuid)->version;
        page->titleField()->setFocus();
        // The keys append to the existing "Atlas", giving "Atlas map".
        QTest::keyClicks(page->titleField(), QStringLiteral(" map"));
        QVERIFY(page->isDirty());
        // "Save ·" marks unsaved edits. After the save the button goes back to "Save".
        QCOMPARE(page->saveButton()->text(), QStringLiteral("Save ·"));
        // Return saves once (version+1) and then moves focus to the body.
        QTest::keyClick(page->titleField(), Qt::Key_Return);
        QCOMPARE(f.stored(atlas->uuid)->title, QStringLiteral("Atlas map"));
        QCOMPARE(f.stored(atlas->uuid)->version, version + 1);
        // QTRY retries because focus may arrive after later event processing.
        QTRY_VERIFY(page->bodyField()->hasFocus());
        QCOMPARE(page->saveButton()->text(), QStringLiteral("Save"));
        // Typing in the body and clicking elsewhere saves.
        QTest::keyClicks(page->bodyField(), QStringLiteral("more"));
        // Taking focus away from the body saves it, which makes two writes in all: version+2.
        page->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(f.stored(atlas->uuid)->body.endsWith(QStringLiteral("more")));
        QCOMPARE(f.stored(atlas->uuid)->version, version + 2);
    }

    void fieldsChipThreshold_data()
    {
        QTest::addColumn<int>("fields");
        QTest::addColumn<bool>("nested");
        // A long press on the chip with six fields toggles the dock. With seven it pushes a
        // separate fields page onto the workspace stack.
        QTest::newRow("six toggles the dock") << 6 << false;
        QTest::newRow("seven opens the page") << 7 << true;
    }
    void fieldsChipThreshold()
    {
        QFETCH(int, fields);
        QFETCH(bool, nested);
        Fixture f;
        auto atlas = f.add(QStringLiteral("Atlas"), NoteKind::Atlas);
        // Writes the fields k0 to k(n-1) through `other` before the screen loads the node.
        f.other.update(atlas->uuid, [fields](Note &n) {
            for (int i = 0; i < fields; ++i)
                n.fields.set(QStringLiteral("k%1").arg(i), QStringLiteral("v"));
        });
        f.settle();
        f.screen->select(atlas);
        KnowledgeNodePage *page = f.page();
        QCOMPARE(page->fieldsChipText(), QStringLiteral("Fields (%1)").arg(fields));
        auto *chip = page->findChild<ChipButton *>(QStringLiteral("fieldsChip"));
        QVERIFY(chip);
        // Emitting longPressed directly stands for a long press without a timed mouse hold.
        Q_EMIT chip->longPressed();
        // A count of 2 means a page was pushed above the node page.
        QCOMPARE(f.screen->workspaceStack()->count(), nested ? 2 : 1);
        QCOMPARE(page->dockTab(), nested ? DeepNoteChromeTab::None : DeepNoteChromeTab::Fields);
        if (!nested) {
            // A second long press closes the dock again.
            page->openFields(false);
            QCOMPARE(page->dockTab(), DeepNoteChromeTab::None);
        }
    }

    void dockHeightFollowsWindow()
    {
        // These values are pinned for the Fields tab: a height of 300 gives 120, a height of 2000
        // gives 320, and no tab gives 0.
        QCOMPARE(deepNoteDockHeight(DeepNoteChromeTab::Fields, 300), 120.0);
        QCOMPARE(deepNoteDockHeight(DeepNoteChromeTab::Fields, 2000), 320.0);
        QCOMPARE(deepNoteDockHeight(DeepNoteChromeTab::None, 2000), 0.0);
        Fixture f;
        auto atlas = f.add(QStringLiteral("Atlas"), NoteKind::Atlas);
        f.settle();
        // Resized before selecting, so the page is built at the 300-pixel height.
        f.screen->resize(1100, 300);
        f.screen->select(atlas);
        // The Meta dock at this height gets the same 120 pixels that the function gives for
        // Fields.
        f.page()->openMeta(false);
        QCOMPARE(f.page()->dock()->height(), 120);
    }

    void tagsOverflowAndTruncate()
    {
        Fixture f;
        auto atlas = f.add(QStringLiteral("Atlas"), NoteKind::Atlas);
        f.other.update(atlas->uuid, [](Note &n) {
            // One 25-letter tag followed by t1 to t8, nine tags in all. Six chips show, and "+3"
            // stands for the other three.
            n.tagIds = {QStringLiteral("abcdefghijklmnopqrstuvwxy")};
            for (int i = 1; i < 9; ++i)
                n.tagIds.append(QStringLiteral("t%1").arg(i));
        });
        f.settle();
        f.screen->select(atlas);
        const QStringList chips = f.page()->tagChipTexts();
        QCOMPARE(chips.size(), 6);
        // The 25-letter tag is cut to its first 18 letters plus "…".
        QCOMPARE(chips.first(), QStringLiteral("abcdefghijklmnopqr…"));
        QCOMPARE(f.page()->tagOverflowText(), QStringLiteral("+3"));
    }

    void fieldsPaneAddEditDelete()
    {
        Fixture f;
        auto atlas = f.add(QStringLiteral("Atlas"), NoteKind::Atlas);
        f.settle();
        f.screen->select(atlas);
        // The pane is built directly, with a callback that saves through the screen. Its writes
        // land on the selected note.
        KnowledgeFieldsPage pane(
            f.screen->selected(), [&] { f.screen->saveSelected(); }, &f.kdialogs, true);
        // A key made only of spaces is dropped, so nothing is written and the version stays the
        // same.
        f.kdialogs.fieldAnswers = {KnowledgeDialogs::FieldEntry{QStringLiteral("  "), QStringLiteral("x")}};
        const qint64 version = f.stored(atlas->uuid)->version;
        pane.addField();
        QCOMPARE(f.stored(atlas->uuid)->version, version);
        QVERIFY(f.stored(atlas->uuid)->fields.isEmpty());
        // " mode " trims to "mode", so the second add overwrites it: one field with the value b.
        f.kdialogs.fieldAnswers = {
            KnowledgeDialogs::FieldEntry{QStringLiteral(" mode "), QStringLiteral("a")},
            KnowledgeDialogs::FieldEntry{QStringLiteral("mode"), QStringLiteral("b")}};
        pane.addField();
        pane.addField();
        QCOMPARE(f.stored(atlas->uuid)->fields.size(), 1);
        QCOMPARE(f.stored(atlas->uuid)->fields.value(QStringLiteral("mode")), QStringLiteral("b"));
        // Save replaces the value with "c". The Delete choice below removes the key.
        f.kdialogs.editAnswers = {{KnowledgeDialogs::EditChoice::Save, QStringLiteral("c")}};
        pane.editField(QStringLiteral("mode"));
        QCOMPARE(f.stored(atlas->uuid)->fields.value(QStringLiteral("mode")), QStringLiteral("c"));
        f.kdialogs.editAnswers = {{KnowledgeDialogs::EditChoice::Delete, QString()}};
        pane.editField(QStringLiteral("mode"));
        QVERIFY(!f.stored(atlas->uuid)->fields.contains(QStringLiteral("mode")));
    }

    void missingLinkTargetShowsIdAndCannotBeTapped()
    {
        Fixture f;
        auto a = f.add(QStringLiteral("A"), NoteKind::Atlas);
        auto b = f.add(QStringLiteral("B"), NoteKind::Atlas);
        f.other.update(a->uuid, [&](Note &n) {
            // One link points at B, and one at a uuid that no note in the vault has.
            n.links = {NoteLink{b->uuid, QStringLiteral("cites")},
                       NoteLink{QStringLiteral("gone-uuid"), QStringLiteral("related")}};
        });
        f.settle();
        f.screen->select(a);
        QCOMPARE(f.page()->linksChipText(), QStringLiteral("Links (2)"));
        // With true, the links page is pushed onto the workspace stack and becomes its current
        // widget.
        f.page()->openLinks(true);
        auto *links = qobject_cast<KnowledgeLinksPage *>(f.screen->workspaceStack()->currentWidget());
        QVERIFY(links);
        // Lets pending events run before the link rows are searched for.
        QCoreApplication::processEvents();
        const QList<QPushButton *> rows = links->findChildren<QPushButton *>(QStringLiteral("linkRow"));
        QCOMPARE(rows.size(), 2);
        // The button text is the target's title, then the relation on a second line. A missing
        // target shows its raw id instead and is disabled.
        QCOMPARE(rows.at(0)->text(), QStringLiteral("B\ncites"));
        QVERIFY(rows.at(0)->isEnabled());
        QCOMPARE(rows.at(1)->text(), QStringLiteral("gone-uuid\nrelated"));
        QVERIFY(!rows.at(1)->isEnabled());
        // Clicking the live link selects B.
        rows.at(0)->click();
        QCOMPARE(f.screen->selected()->uuid, b->uuid);
    }

    void hierarchyStripHints()
    {
        Fixture f;
        auto atlas = f.add(QStringLiteral("Atlas"), NoteKind::Atlas);
        f.settle();
        f.screen->select(atlas);
        auto *strip = qobject_cast<HierarchyStrip *>(f.page()->hierarchyStrip());
        QVERIFY(strip);
        // A root gets the atlas-peers hint, no add-sibling button, and the counts "0 child · 0
        // sibling".
        QCOMPARE(strip->findChild<QLabel *>(QStringLiteral("noSiblings"))->text(),
                 QStringLiteral("Root node — peers are other atlas roots in the tree."));
        QVERIFY(!strip->findChild<QPushButton *>(QStringLiteral("addSiblingButton")));
        QCOMPARE(strip->findChild<QLabel *>(QStringLiteral("stripCounts"))->text(),
                 QStringLiteral("0 child · 0 sibling"));
        auto child = f.add(QStringLiteral("Only"), NoteKind::Flower, atlas);
        f.settle();
        f.screen->select(child);
        // Fetched afresh after the new selection, so the check never relies on the earlier
        // pointer.
        strip = qobject_cast<HierarchyStrip *>(f.page()->hierarchyStrip());
        QCOMPARE(strip->findChild<QLabel *>(QStringLiteral("noSiblings"))->text(),
                 QStringLiteral("Only child under this parent — add a sibling to branch topics."));
        QVERIFY(strip->findChild<QPushButton *>(QStringLiteral("addSiblingButton")));
    }

    // Layouts -----------------------------------------------------------

    void narrowLayoutShowsTreeOrWorkspace()
    {
        // At 600 pixels the tree shows alone until something is selected. Selecting shows only the
        // workspace, with a back button and the PhoneStack surface.
        Fixture f(600);
        auto atlas = f.add(QStringLiteral("Atlas"), NoteKind::Atlas);
        f.settle();
        QCOMPARE(f.screen->currentLayout(), KnowledgeScreen::Layout::TreeOnly);
        f.screen->select(atlas);
        QCOMPARE(f.screen->currentLayout(), KnowledgeScreen::Layout::WorkspaceOnly);
        QVERIFY(f.page()->inputs().showBack);
        QCOMPARE(f.page()->inputs().context.surface, FaceSurface::PhoneStack);
        // The page's back callback clears the selection, which returns the screen to the tree.
        f.page()->inputs().back();
        QVERIFY(!f.screen->selected());
        QCOMPARE(f.screen->currentLayout(), KnowledgeScreen::Layout::TreeOnly);
    }

    void wideLayoutAndFocus()
    {
        // At 1100 pixels the tree and workspace share the screen. Focus mode shows only the
        // workspace, and a second chooseFocus returns to the split.
        Fixture f(1100);
        auto atlas = f.add(QStringLiteral("Atlas"), NoteKind::Atlas);
        f.settle();
        QCOMPARE(f.screen->currentLayout(), KnowledgeScreen::Layout::Split);
        f.screen->select(atlas);
        QCOMPARE(f.page()->inputs().context.surface, FaceSurface::DesktopSplit);
        f.page()->chooseFocus();
        QVERIFY(f.screen->focusMode());
        QCOMPARE(f.screen->currentLayout(), KnowledgeScreen::Layout::WorkspaceOnly);
        f.page()->chooseFocus();
        QCOMPARE(f.screen->currentLayout(), KnowledgeScreen::Layout::Split);
    }

    void theWindowShowsTheScreenAsTabTwoAndSavesOnTabSwitch()
    {
        VaultFixture v;
        ServiceRegistry registry(*v.db);
        // The Notes tab's repository without the sync service behind it.
        struct NullPush : NotePushTarget
        {
            void pushNote(const Note &) override {}
        } push;
        registry.override(noteRepositoryProvider, std::make_shared<NoteRepository>(*v.db, &push));
        TallowickApp::Options options;
        // The backdrop video is turned off.
        options.backdrop.playVideo = false;
        options.appScreens = true;
        TallowickApp app(registry, options);
        app.resize(1280, 720);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        HomeShell *shell = app.homeShell();
        // The screen for tab 1 may be created later, so QTRY waits until screen(1) is a
        // KnowledgeScreen.
        shell->select(1);
        QTRY_VERIFY(qobject_cast<KnowledgeScreen *>(shell->screen(1)));
        auto *screen = qobject_cast<KnowledgeScreen *>(shell->screen(1));
        screen->addRoot();
        const QString uuid = screen->selected()->uuid;
        // The title is typed into the controller only and is not yet stored.
        screen->titleController()->setText(QStringLiteral("Typed atlas"));
        // To a card tab: the panel (and every screen) is made anew.
        shell->select(0);
        // The tab switch destroys the screen, and that must save the typed title; QTRY waits for
        // the write.
        QTRY_COMPARE(v.db->noteByUuid(uuid)->title, QStringLiteral("Typed atlas"));
    }

    // Screenshots -------------------------------------------------------

    void screenshotSmoke_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("treeOnly");
        // Widths of 1200 and 560. The tree rows call back() after seeding, which leaves the tree
        // on its own.
        QTest::newRow("dark wide") << true << 1200 << false;
        QTest::newRow("light wide") << false << 1200 << false;
        QTest::newRow("dark narrow page") << true << 560 << false;
        QTest::newRow("dark narrow tree") << true << 560 << true;
        QTest::newRow("light narrow tree") << false << 560 << true;
    }
    void screenshotSmoke()
    {
        QFETCH(bool, dark);
        QFETCH(int, width);
        QFETCH(bool, treeOnly);
        // The theme is applied before the Fixture, so the screen is built with this row's palette.
        const TallowickTheme &theme = dark ? TallowickTheme::dark() : TallowickTheme::light();
        theme.apply(*qApp);
        Fixture f(width);
        // The window's own backing (the app draws its backdrop there).
        QWidget backing;
        // Filling the background paints the palette's Window colour behind the screen.
        backing.setAutoFillBackground(true);
        QPalette pal = backing.palette();
        pal.setColor(QPalette::Window, dark ? QColor(0x1A, 0x18, 0x24) : QColor(0xF7, 0xF4, 0xEF));
        backing.setPalette(pal);
        // backing is declared after f, so it is destroyed first and would delete this child
        // screen, which f.screen still owns; the guard frees the screen before that happens.
        f.screen->setParent(&backing);
        // The screen goes before its backing, whichever way the test ends.
        const auto release = qScopeGuard([&] { f.screen.reset(); });
        backing.resize(width, 780);
        f.screen->setGeometry(0, 0, width, 780);
        // Seeding selects the first root, so a narrow row without back() shows the workspace only.
        f.screen->seedDemoHierarchy();
        if (treeOnly)
            f.screen->back();
        // Below kWideMinWidth the layout is either the tree or the workspace; otherwise it is
        // split. The rows here use 560 for narrow and 1200 for split.
        QCOMPARE(f.screen->currentLayout(),
                 width < KnowledgeScreen::kWideMinWidth
                     ? (treeOnly ? KnowledgeScreen::Layout::TreeOnly : KnowledgeScreen::Layout::WorkspaceOnly)
                     : KnowledgeScreen::Layout::Split);
        backing.show();
        QVERIFY(QTest::qWaitForWindowExposed(&backing));
        QCoreApplication::processEvents();
        // Grabbing backing captures the screen drawn on top of the filled colour.
        const QImage shot = backing.grab().toImage();
        QVERIFY(!shot.isNull());
        QCOMPARE(shot.width(), width);
        // Images are written only when this variable is set, with names such as
        // "knowledge-dark-560-tree.png".
        const QString dir = qEnvironmentVariable("TALLOWICK_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            shot.save(QDir(dir).filePath(QStringLiteral("knowledge-%1-%2%3.png")
                                             .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                             .arg(width)
                                             .arg(treeOnly ? QStringLiteral("-tree") : QString())));
        // Puts the dark theme back for any test that runs after this one.
        TallowickTheme::dark().apply(*qApp);
    }
};

// Creates the application and runs every private slot as a test, with a data slot feeding each row
// to its test.
QTEST_MAIN(TestKnowledgeScreen)
#include "tst_knowledgescreen.moc"
