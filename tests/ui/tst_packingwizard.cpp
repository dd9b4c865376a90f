// The packing wizard: the root picker, typing items in, the item menu,
// nesting (quick and named), moving about the tree, the focus menu, removal
// and sealing, label edits, the chips, the tree beside or above the main
// pane, and following changes made elsewhere. Every flow is checked in the
// store, not only on screen.

#include "database/tallowickdatabase.h"
#include "menuentries.h"
#include "moving/movingrepository.h"
#include "moving/packingwizardscreen.h"
#include "moving/vessellistmodel.h"
#include "scripteddialogs.h"
#include "services/notepushtarget.h"
#include "shared/pagestack.h"
#include "shared/tallowickappbar.h"
#include "theme/tallowickfonts.h"
#include "theme/tallowicktheme.h"
#include "vaultfixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace tallowick;

namespace {

// Records the title of every note the wizard pushes, so a test can check what it announced. For
// example, opening a new root is expected to push exactly one title, "Tote2".
struct CountingPush : NotePushTarget
{
    // Titles in the order they were pushed. The list stays empty while the wizard pushes nothing.
    QStringList pushed;
    void pushNote(const Note &note) override { pushed.append(note.title); }
};

// Holds everything one wizard test needs over a fresh vault. A home page sits under the wizard in
// the page stack, and the dialog runner is scripted. Together these let a test see whether a flow
// popped back home, what it asked and what it reported.
struct WizardFixture
{
    VaultFixture vault;
    CountingPush push;
    // Declared after vault because members are initialised in declaration order, and the
    // repository binds to vault's database.
    MovingRepository repo{*vault.db};
    // Prompts read their answers from this object, and it records each prompt's title, text and
    // form. Tests read the last entry of each to check what the wizard asked.
    ScriptedDialogs dialogs;
    PageStack stack;
    // Added to the stack in the constructor, before any wizard is pushed. Popping the wizard
    // therefore lands on this page, which is what the seal and remove tests compare against.
    QWidget *home = new QWidget;
    // Stays null until open() runs. Each call to open() replaces it with the newly pushed wizard.
    PackingWizardScreen *wizard = nullptr;
    // Snack bar messages, in the order the wizard emitted them.
    QStringList snacks;
    // Set by the wizard's closed signal. It stays false for flows that keep the wizard open.
    bool closed = false;

    WizardFixture() { stack.addWidget(home); }
    // Opens the picker when root is nullopt, and otherwise opens the wizard on that package. The
    // dialog runner and both signal handlers are attached before the push, so even the first flow
    // uses the scripted answers. The width is applied to the whole stack. The default of 1000 is
    // above the 720 width at which the tree moves beside the main pane.
    PackingWizardScreen &open(const std::optional<QString> &root, int width = 1000)
    {
        wizard = new PackingWizardScreen(*vault.db, &push, root);
        wizard->setDialogRunner(&dialogs);
        QObject::connect(wizard, &PackingWizardScreen::snackBarRequested,
                         [this](const QString &m) { snacks.append(m); });
        QObject::connect(wizard, &PackingWizardScreen::closed, [this] { closed = true; });
        stack.push(wizard);
        stack.resize(width, 700);
        return *wizard;
    }
    // True only while this fixture's wizard is the stack's current page. It turns false once a
    // flow pops the wizard back to home.
    bool wizardShown() const { return stack.currentWidget() == wizard && wizard; }
    // Reads the item list from the store rather than from the model, so the checks prove that the
    // change was saved. The package must still exist, because the lookup result is dereferenced.
    QStringList items(const QString &uuid) const { return repo.byUuid(uuid)->items(); }
    // Flattens a list model's rows into their titles, in row order.
    QStringList titles(VesselListModel *model) const
    {
        QStringList out;
        for (const auto &row : model->rows())
            out.append(row.title);
        return out;
    }
};

} // namespace

class TestPackingWizard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Loads the fonts and applies the dark theme once, before any test. Every test then builds its
    // widgets under the same styling.
    void initTestCase()
    {
        TallowickFonts::loadAll();
        TallowickTheme::dark().apply(*qApp);
    }

    // With no root given, the wizard shows the picker. The count reads "0" and the empty-state
    // text is visible. The package menu button is hidden because no package is open.
    void pickerWithNoRoots()
    {
        WizardFixture f;
        PackingWizardScreen &w = f.open(std::nullopt);
        QVERIFY(w.isPickerShown());
        QCOMPARE(w.title(), QStringLiteral("Packing Wizard"));
        QCOMPARE(w.existingRootsCount(), QStringLiteral("0"));
        // isVisibleTo checks visibility relative to the wizard, so this works even though the
        // stack is never shown in this test.
        QVERIFY(w.findChild<QWidget *>(QStringLiteral("noRootsText"))->isVisibleTo(&w));
        QVERIFY(w.packageMenuButton()->isHidden());
        // Bin is the preselected kind before any segment is clicked.
        QCOMPARE(w.openNextButton()->text(), QStringLiteral("Open next bin →"));
    }

    void openNextTakesTheFreeNumberAndOpensIt()
    {
        WizardFixture f;
        f.repo.createRoot(QStringLiteral("tote"), 1);
        f.repo.createRoot(QStringLiteral("tote"), 3);
        f.repo.createRoot(QStringLiteral("bin"), 1);
        PackingWizardScreen &w = f.open(std::nullopt);
        // Tote1 and Tote3 leave a gap at 2, so the next tote must be numbered 2, not 4.
        QCOMPARE(w.existingRootsCount(), QStringLiteral("3"));
        // The picker lists the roots sorted by title across kinds, so Bin1 comes before the totes.
        QCOMPARE(f.titles(w.rootsModel()), (QStringList{"Bin1", "Tote1", "Tote3"}));
        // The stack is shown and exposed first, so the mouse clicks reach visible widgets.
        f.stack.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.stack));
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("kindSegment_tote")), Qt::LeftButton);
        QCOMPARE(w.newRootKind(), QStringLiteral("tote"));
        QCOMPARE(w.openNextButton()->text(), QStringLiteral("Open next tote →"));
        QTest::mouseClick(w.openNextButton(), Qt::LeftButton);
        QVERIFY(!w.isPickerShown());
        QCOMPARE(w.title(), QStringLiteral("Tote2"));
        // The new root is checked in the store: it has path index Tote2, and the root count grows
        // from 3 to 4.
        QCOMPARE(f.repo.byUuid(*w.rootUuid())->pathIndex(), QStringLiteral("Tote2"));
        QCOMPARE(f.repo.rootCount(), 4);
        QCOMPARE(f.push.pushed, QStringList{"Tote2"});
    }

    void typingItemsInKeepsTheField()
    {
        WizardFixture f;
        const MovingPackage bin = f.repo.createRoot(QStringLiteral("bin"));
        PackingWizardScreen &w = f.open(bin.uuid());
        f.stack.show();
        // The window must be active for setFocus to take effect and for the later hasFocus check
        // to pass.
        QVERIFY(QTest::qWaitForWindowActive(&f.stack));
        w.itemField()->setFocus();
        QTest::keyClicks(w.itemField(), QStringLiteral("Kettle"));
        QTest::keyClick(w.itemField(), Qt::Key_Return);
        // The leading and trailing blanks are trimmed away, so this is stored as "Mugs".
        QTest::keyClicks(w.itemField(), QStringLiteral("  Mugs "));
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("addItemButton")), Qt::LeftButton);
        QCOMPARE(f.items(bin.uuid()), (QStringList{"Kettle", "Mugs"}));
        // A successful add empties the field, ready for the next item.
        QCOMPARE(w.itemField()->text(), QString());
        w.itemField()->setFocus();
        QTest::keyClicks(w.itemField(), QStringLiteral("Plates"));
        // Key_Enter (the keypad key) adds the item just as Return does. Focus stays in the field
        // so items can be typed in one after another.
        QTest::keyClick(w.itemField(), Qt::Key_Enter);
        QVERIFY(w.itemField()->hasFocus());
        QCOMPARE(f.titles(w.itemsModel()), (QStringList{"Kettle", "Mugs", "Plates"}));
        // The badge is the item's position counted from 1, so the third row shows "3".
        QCOMPARE(w.itemsModel()->rows().at(2).badge, QStringLiteral("3"));
        // Blank text adds nothing and stays in the field.
        QTest::keyClicks(w.itemField(), QStringLiteral("   "));
        QTest::keyClick(w.itemField(), Qt::Key_Return);
        // The store still holds exactly the three earlier items.
        QCOMPARE(f.items(bin.uuid()).size(), 3);
        QCOMPARE(w.itemField()->text(), QStringLiteral("   "));
    }

    // Each row gives the item count and the index of the item whose menu is built. "—" marks the
    // separator. The first item has no "Move up", the last has no "Move down", and a single item
    // has neither.
    void itemMenuEntries_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("single") << 1 << 0 << QStringList{"Edit", "—", "Remove"};
        QTest::newRow("first") << 3 << 0 << QStringList{"Edit", "Move down", "—", "Remove"};
        QTest::newRow("middle") << 3 << 1 << QStringList{"Edit", "Move up", "Move down", "—", "Remove"};
        QTest::newRow("last") << 3 << 2 << QStringList{"Edit", "Move up", "—", "Remove"};
    }
    void itemMenuEntries()
    {
        QFETCH(int, count);
        QFETCH(int, index);
        QFETCH(QStringList, entries);
        WizardFixture f;
        const MovingPackage bin = f.repo.createRoot(QStringLiteral("bin"));
        // mid(0, count) takes the first count entries of a, b, c.
        f.repo.setItems(bin.uuid(), QStringList{"a", "b", "c"}.mid(0, count));
        PackingWizardScreen &w = f.open(bin.uuid());
        QCOMPARE(actionTexts(w.itemMenu(index, &w)), entries);
    }

    void itemMenuMovesEditsAndRemoves()
    {
        WizardFixture f;
        const MovingPackage bin = f.repo.createRoot(QStringLiteral("bin"));
        f.repo.setItems(bin.uuid(), {"Kettle", "Mugs", "Plates"});
        PackingWizardScreen &w = f.open(bin.uuid());
        // Moving item 0 down swaps it with item 1, turning Kettle, Mugs, Plates into Mugs, Kettle,
        // Plates.
        trigger(w.itemMenu(0, &w), QStringLiteral("Move down"));
        QCOMPARE(f.items(bin.uuid()), (QStringList{"Mugs", "Kettle", "Plates"}));
        // Moving item 2 up swaps Plates with Kettle, giving Mugs, Plates, Kettle.
        trigger(w.itemMenu(2, &w), QStringLiteral("Move up"));
        QCOMPARE(f.items(bin.uuid()), (QStringList{"Mugs", "Plates", "Kettle"}));
        // The edit prompt is prefilled with the current text, "Mugs". The scripted answer is
        // trimmed before it is saved.
        f.dialogs.answers = {QStringLiteral(" Big mugs ")};
        trigger(w.itemMenu(0, &w), QStringLiteral("Edit"));
        QCOMPARE(f.dialogs.titles.last(), QStringLiteral("Edit item"));
        QCOMPARE(f.dialogs.texts.last(), QStringLiteral("Mugs"));
        QCOMPARE(f.items(bin.uuid()), (QStringList{"Big mugs", "Plates", "Kettle"}));
        // Saved as spaces: the item goes.
        f.dialogs.answers = {QStringLiteral("   ")};
        // Called directly with the package, the item's index and its current text. An answer of
        // only spaces removes the item at that index instead of renaming it.
        w.editItem(bin.uuid(), 1, QStringLiteral("Plates"));
        QCOMPARE(f.items(bin.uuid()), (QStringList{"Big mugs", "Kettle"}));
        // Cancelled: nothing changes.
        f.dialogs.answers = {QVariant()};
        w.editItem(bin.uuid(), 0, QStringLiteral("Big mugs"));
        QCOMPARE(f.items(bin.uuid()), (QStringList{"Big mugs", "Kettle"}));
        trigger(w.itemMenu(1, &w), QStringLiteral("Remove"));
        QCOMPARE(f.items(bin.uuid()), QStringList{"Big mugs"});
        QCOMPARE(f.titles(w.itemsModel()), QStringList{"Big mugs"});

        // True confirms the clear prompt. Its text gives the current item count and the root's
        // name.
        f.dialogs.answers = {true};
        QTest::mouseClick(w.clearButton(), Qt::LeftButton);
        QCOMPARE(f.dialogs.titles.last(), QStringLiteral("Clear all items?"));
        QCOMPARE(f.dialogs.texts.last(), QStringLiteral("Remove all 1 items from Bin1."));
        QVERIFY(f.items(bin.uuid()).isEmpty());
        // With no items left, the clear button is hidden.
        QVERIFY(w.clearButton()->isHidden());
    }

    // Nest numbers run within the parent. Bag1 and Box2 already sit under Bin1, so a quick ziplock
    // becomes Ziplock3, not Ziplock1. The new nest becomes the focus, while the wizard's title
    // stays the root's.
    void quickNestTakesTheNextNumberAndBecomesTheFocus()
    {
        WizardFixture f;
        const MovingPackage bin = f.repo.createRoot(QStringLiteral("bin"));
        f.repo.addNest(QStringLiteral("bag"), bin.uuid());
        f.repo.addNest(QStringLiteral("box"), bin.uuid());
        PackingWizardScreen &w = f.open(bin.uuid());
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("nestChip_ziplock")), Qt::LeftButton);
        const auto focus = w.focus();
        QCOMPARE(focus->title(), QStringLiteral("Ziplock3"));
        QCOMPARE(focus->pathIndex(), QStringLiteral("Bin1-Ziplock3"));
        QCOMPARE(focus->note().parentNoteId, std::optional<QString>(bin.uuid()));
        QCOMPARE(w.title(), QStringLiteral("Bin1"));
        // The tree marks the new focus.
        QCOMPARE(f.titles(w.treeModel()), (QStringList{"Bin1", "Bin1-Bag1", "Bin1-Box2", "Bin1-Ziplock3"}));
        QVERIFY(w.treeModel()->rows().at(3).highlighted);
        QVERIFY(!w.treeModel()->rows().at(0).highlighted);
        // The count includes the root: Bin1 plus three nests gives 4.
        QCOMPARE(w.treeCount(), QStringLiteral("4"));

        // Named nest inside the new focus, then back to the root by the tree.
        f.dialogs.answers = {QStringLiteral("  Cables ")};
        // A named nest takes the trimmed name in place of a number, giving the path
        // Bin1-Ziplock3-Cables. It is created under the current focus, Ziplock3, and becomes the
        // new focus.
        w.nestWithName(QStringLiteral("pouch"));
        QCOMPARE(f.dialogs.titles.last(), QStringLiteral("New pouch"));
        QCOMPARE(w.focus()->pathIndex(), QStringLiteral("Bin1-Ziplock3-Cables"));
        // Depth 2 places Cables two levels below the root in the tree.
        QCOMPARE(w.treeModel()->rows().at(4).depth, 2);
        // Cancelling the name prompt creates nothing, so the nest count stays at 4: Bag1, Box2,
        // Ziplock3 and Cables.
        f.dialogs.answers = {QVariant()};
        w.nestWithName(QStringLiteral("bag"));
        QCOMPARE(f.repo.nestCount(), 4);
        // Selecting tree row 0 and pressing Return refocuses the wizard on the root.
        w.treeView()->setCurrentIndex(w.treeModel()->index(0));
        QTest::keyClick(w.treeView(), Qt::Key_Return);
        QCOMPARE(w.focus()->uuid(), bin.uuid());
        // The children model holds only the focus's direct children, so Cables, which sits under
        // Ziplock3, is left out.
        QCOMPARE(f.titles(w.childrenModel()), (QStringList{"Bin1-Bag1", "Bin1-Box2", "Bin1-Ziplock3"}));
        // The subtitle gives the kind, the item count and the number of nests directly under that
        // child.
        QCOMPARE(w.childrenModel()->rows().at(2).subtitle, QStringLiteral("ziplock · 0 items · 1 nested"));
    }

    // The chips are the kind, the room, the open or sealed state and the item count, in singular
    // or plural. A nest count chip follows only when there is at least one nest.
    void chips_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("nests");
        QTest::addColumn<bool>("sealed");
        QTest::addColumn<QStringList>("chips");
        QTest::newRow("empty") << 0 << 0 << false << QStringList{"bin", "Hall", "open", "0 items"};
        QTest::newRow("one of each") << 1 << 1 << false
                                     << QStringList{"bin", "Hall", "open", "1 item", "1 nest"};
        QTest::newRow("sealed, two of each")
            << 2 << 2 << true << QStringList{"bin", "Hall", "sealed", "2 items", "2 nests"};
    }
    void chips()
    {
        QFETCH(int, items);
        QFETCH(int, nests);
        QFETCH(bool, sealed);
        QFETCH(QStringList, chips);
        WizardFixture f;
        // The root is created with number 1 in room Hall, which is where the "Hall" chip and stat
        // come from.
        const MovingPackage bin = f.repo.createRoot(QStringLiteral("bin"), 1, QStringLiteral("Hall"));
        // mid(0, items) takes the first items entries of a, b.
        f.repo.setItems(bin.uuid(), QStringList{"a", "b"}.mid(0, items));
        for (int i = 0; i < nests; ++i)
            f.repo.addNest(QStringLiteral("bag"), bin.uuid());
        if (sealed)
            f.repo.seal(bin.uuid());
        PackingWizardScreen &w = f.open(bin.uuid());
        QCOMPARE(w.chipTexts(), chips);
        // The third stat is the nest count plus one, so it counts the root as well. For example, 2
        // nests give 3.
        QCOMPARE(w.statTexts(), (QStringList{QString::number(items), QString::number(nests),
                                             QString::number(nests + 1), "Hall"}));
        // "✓ Seal" only while the root is open.
        QCOMPARE(w.sealButton()->isHidden(), sealed);
    }

    // Marking from the focus menu only toggles the status. The wizard stays open and no snack
    // appears, unlike the package seal, which closes it.
    void focusMenuMarksWithoutClosing()
    {
        WizardFixture f;
        const MovingPackage bin = f.repo.createRoot(QStringLiteral("bin"));
        const MovingPackage bag = f.repo.addNest(QStringLiteral("bag"), bin.uuid());
        PackingWizardScreen &w = f.open(bin.uuid());
        // The root's focus menu has no remove entry. A focused nest gets a separator and "Remove
        // nest".
        QCOMPARE(actionTexts(w.focusMenu(&w)), (QStringList{"Edit details", "Mark sealed"}));
        w.focusOn(bag.uuid());
        QCOMPARE(actionTexts(w.focusMenu(&w)),
                 (QStringList{"Edit details", "Mark sealed", "—", "Remove nest"}));
        trigger(w.focusMenu(&w), QStringLiteral("Mark sealed"));
        QCOMPARE(f.repo.byUuid(bag.uuid())->status(), QStringLiteral("packed"));
        QVERIFY(f.wizardShown());
        QVERIFY(f.snacks.isEmpty());
        // The menu is built anew on each call, so after sealing its second entry reads "Mark
        // open".
        QCOMPARE(actionTexts(w.focusMenu(&w)).at(1), QStringLiteral("Mark open"));
        trigger(w.focusMenu(&w), QStringLiteral("Mark open"));
        QCOMPARE(f.repo.byUuid(bag.uuid())->status(), QStringLiteral("open"));
        // Toggling the nest leaves the root's own status untouched.
        QCOMPARE(f.repo.byUuid(bin.uuid())->status(), QStringLiteral("open"));
    }

    // The chain is Bin1, Bag1, Pouch1 under the bag, and a sleeve under the pouch. This is why the
    // prompt counts one nested package under the pouch.
    void removingTheFocusedNestFocusesItsParent()
    {
        WizardFixture f;
        const MovingPackage bin = f.repo.createRoot(QStringLiteral("bin"));
        const MovingPackage bag = f.repo.addNest(QStringLiteral("bag"), bin.uuid());
        const MovingPackage pouch = f.repo.addNest(QStringLiteral("pouch"), bag.uuid());
        f.repo.addNest(QStringLiteral("sleeve"), pouch.uuid());
        PackingWizardScreen &w = f.open(bin.uuid());
        w.focusOn(pouch.uuid());
        // A false answer declines the prompt, so the pouch still exists afterwards.
        f.dialogs.answers = {false};
        trigger(w.focusMenu(&w), QStringLiteral("Remove nest"));
        QCOMPARE(f.dialogs.titles.last(), QStringLiteral("Remove nest?"));
        QCOMPARE(f.dialogs.texts.last(), QStringLiteral("Delete Bin1-Bag1-Pouch1 and 1 nested under it."));
        QVERIFY(f.repo.byUuid(pouch.uuid()));

        f.dialogs.answers = {true};
        trigger(w.focusMenu(&w), QStringLiteral("Remove nest"));
        QVERIFY(!f.repo.byUuid(pouch.uuid()));
        // The sleeve is deleted along with the pouch, so only Bag1 is left. The focus moves up to
        // the pouch's parent.
        QCOMPARE(f.repo.nestCount(), 1);
        QCOMPARE(w.focus()->uuid(), bag.uuid());
        QCOMPARE(f.snacks, QStringList{"Removed Bin1-Bag1-Pouch1"});
        QVERIFY(f.wizardShown());

        // A childless nest from its card menu; the focus stays where it was.
        const MovingPackage box = f.repo.addNest(QStringLiteral("box"), bin.uuid());
        // Box2 follows Bag1 under Bin1. The prompt for a childless nest drops the "and N nested"
        // clause.
        f.dialogs.answers = {true};
        trigger(w.childMenu(*f.repo.byUuid(box.uuid()), &w), QStringLiteral("Remove"));
        QCOMPARE(f.dialogs.texts.last(), QStringLiteral("Delete Bin1-Box2."));
        QCOMPARE(w.focus()->uuid(), bag.uuid());
    }

    // Removing the root deletes every nest under it and closes the wizard, which pops back to
    // home.
    void removingTheRootClosesTheWizard()
    {
        WizardFixture f;
        const MovingPackage bin = f.repo.createRoot(QStringLiteral("bin"));
        f.repo.addNest(QStringLiteral("bag"), bin.uuid());
        f.repo.addNest(QStringLiteral("bag"), bin.uuid());
        PackingWizardScreen &w = f.open(bin.uuid());
        // The root's focus menu never offers "Remove nest". The root is removed only through the
        // package menu.
        QVERIFY(!actionTexts(w.focusMenu(&w)).contains(QStringLiteral("Remove nest")));
        QCOMPARE(actionTexts(w.packageMenu(&w)),
                 (QStringList{"Edit package", "Seal package", "—", "Remove package"}));
        f.dialogs.answers = {true};
        trigger(w.packageMenu(&w), QStringLiteral("Remove package"));
        QCOMPARE(f.dialogs.titles.last(), QStringLiteral("Remove package?"));
        // The confirm text counts only the direct children, 2 here.
        QCOMPARE(f.dialogs.texts.last(),
                 QStringLiteral(
                     "Delete Bin1 and all nested vessels (2 direct children). Sync will tombstone peers."));
        QCOMPARE(f.repo.rootCount(), 0);
        QCOMPARE(f.repo.nestCount(), 0);
        QVERIFY(f.closed);
        QCOMPARE(f.stack.currentWidget(), f.home);
    }

    // Reopening a sealed root keeps the wizard open. Sealing an open root closes it.
    void sealClosesAndUnsealStays()
    {
        WizardFixture f;
        const MovingPackage bin = f.repo.createRoot(QStringLiteral("bin"));
        const MovingPackage tote = f.repo.createRoot(QStringLiteral("tote"));
        f.repo.seal(tote.uuid());
        {
            PackingWizardScreen &w = f.open(tote.uuid());
            // For a sealed root, the package menu's second entry becomes the unseal action.
            QCOMPARE(actionTexts(w.packageMenu(&w)).at(1), QStringLiteral("Reopen (unseal)"));
            trigger(w.packageMenu(&w), QStringLiteral("Reopen (unseal)"));
            QCOMPARE(f.repo.byUuid(tote.uuid())->status(), QStringLiteral("open"));
            QCOMPARE(f.snacks, QStringList{"Reopened Tote1"});
            QVERIFY(f.wizardShown());
            // Once the root is open again, the seal button shows again.
            QVERIFY(!w.sealButton()->isHidden());
            // Pops the tote's wizard so the next open() pushes a fresh wizard over home.
            f.stack.pop();
        }
        PackingWizardScreen &w = f.open(bin.uuid());
        QTest::mouseClick(w.sealButton(), Qt::LeftButton);
        // A sealed package is stored with the status "packed".
        QCOMPARE(f.repo.byUuid(bin.uuid())->status(), QStringLiteral("packed"));
        QCOMPARE(f.snacks.last(), QStringLiteral("Sealed Bin1"));
        QCOMPARE(f.stack.currentWidget(), f.home);
    }

    // A stored kind outside the offered list is preset to "misc" for a root and to "custom" for a
    // nest. Saving the form then writes that preset in place of the stored kind.
    void editMetaPresetsAndWritesTheKind_data()
    {
        QTest::addColumn<bool>("root");
        QTest::addColumn<QString>("storedKind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("kindLabel");
        QTest::addColumn<QString>("preset");
        QTest::newRow("root of a known kind") << true << "tote"
                                              << "Edit package"
                                              << "Kind"
                                              << "tote";
        QTest::newRow("root of another kind") << true << "crate"
                                              << "Edit package"
                                              << "Kind"
                                              << "misc";
        QTest::newRow("nest of a known kind") << false << "pouch"
                                              << "Edit nest"
                                              << "Nest kind"
                                              << "pouch";
        QTest::newRow("nest of another kind") << false << "jar"
                                              << "Edit nest"
                                              << "Nest kind"
                                              << "custom";
    }
    void editMetaPresetsAndWritesTheKind()
    {
        QFETCH(bool, root);
        QFETCH(QString, storedKind);
        QFETCH(QString, title);
        QFETCH(QString, kindLabel);
        QFETCH(QString, preset);
        WizardFixture f;
        // In the root rows the root itself has the stored kind. In the nest rows a bin root is
        // made and a nest of the stored kind is added under it.
        const MovingPackage bin = f.repo.createRoot(root ? storedKind : QStringLiteral("bin"));
        const QString uuid = root ? bin.uuid() : f.repo.addNest(storedKind, bin.uuid()).uuid();
        PackingWizardScreen &w = f.open(bin.uuid());
        // Saved untouched: the preset kind is written.
        f.dialogs.answers = {QVariant()};
        w.editMeta(*f.repo.byUuid(uuid));
        QCOMPARE(f.dialogs.titles.last(), title);
        // The form has five fields, and the answer list gives a value for each in the same order.
        // Field 1 is the room, field 3 the batch and field 4 the kind. " Attic " and " 2 " are
        // trimmed when saved.
        const auto fields = f.dialogs.forms.last();
        QCOMPARE(fields.size(), 5);
        QCOMPARE(fields.at(1).hint, QStringLiteral("Kitchen, Garage…"));
        QCOMPARE(fields.at(4).label, kindLabel);
        QCOMPARE(fields.at(4).value, preset);
        QCOMPARE(f.repo.byUuid(uuid)->packageKind(), storedKind);
        f.dialogs.answers = {QStringList{fields.at(0).value, " Attic ", "", " 2 ", fields.at(4).value}};
        w.editMeta(*f.repo.byUuid(uuid));
        const auto saved = f.repo.byUuid(uuid);
        QCOMPARE(saved->packageKind(), preset);
        QCOMPARE(saved->room(), QStringLiteral("Attic"));
        QCOMPARE(saved->batch(), QStringLiteral("2"));
        // The wizard stays on the root in every row, so the batch chip is expected only when the
        // root itself was edited.
        QVERIFY(w.chipTexts().contains(QStringLiteral("batch 2")) || !root);
    }

    // The tree moves beside the main pane at a width of 720 and sits above it at 719.
    void treeBesideFromTheThreshold_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("beside");
        QTest::newRow("719") << 719 << false;
        QTest::newRow("720") << 720 << true;
    }
    void treeBesideFromTheThreshold()
    {
        QFETCH(int, width);
        QFETCH(bool, beside);
        WizardFixture f;
        const MovingPackage bin = f.repo.createRoot(QStringLiteral("bin"));
        PackingWizardScreen &w = f.open(bin.uuid(), width);
        f.stack.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.stack));
        // The wizard fills the stack, so the threshold is measured against the width the row
        // gives.
        QCOMPARE(w.width(), width);
        QCOMPARE(w.isTreeBeside(), beside);
        if (beside) {
            // Beside the main pane, the tree pane is 188 wide and ends left of the main pane.
            QCOMPARE(w.treePane()->width(), 188);
            QVERIFY(w.treePane()->geometry().right() < w.mainPane()->geometry().left());
        } else {
            // Above the main pane, the tree pane is 120 tall and ends above it.
            QCOMPARE(w.treePane()->height(), 120);
            QVERIFY(w.treePane()->geometry().bottom() < w.mainPane()->geometry().top());
        }
    }

    // A second repository writes to the same vault. The wizard is expected to update on its own,
    // without any call on it.
    void followsChangesMadeElsewhere()
    {
        WizardFixture f;
        const MovingPackage bin = f.repo.createRoot(QStringLiteral("bin"));
        const MovingPackage bag = f.repo.addNest(QStringLiteral("bag"), bin.uuid());
        PackingWizardScreen &w = f.open(bin.uuid());
        w.focusOn(bag.uuid());
        // Another writer (a peer, the command bus) over the same vault.
        MovingRepository other(*f.vault.db);
        other.addItem(bag.uuid(), QStringLiteral("Passports"));
        QCOMPARE(f.titles(w.itemsModel()), QStringList{"Passports"});
        other.softDeletePackage(bag.uuid());
        // When the focused nest is deleted elsewhere, the focus falls back to its parent, and the
        // nest leaves the tree.
        QCOMPARE(w.focus()->uuid(), bin.uuid());
        QCOMPARE(f.titles(w.treeModel()), QStringList{"Bin1"});
        other.softDeletePackage(bin.uuid());
        // When the open root is deleted elsewhere, the wizard goes back to the picker under its
        // default title.
        QVERIFY(w.isPickerShown());
        QCOMPARE(w.title(), QStringLiteral("Packing Wizard"));
    }
};

QTEST_MAIN(TestPackingWizard)
#include "tst_packingwizard.moc"
