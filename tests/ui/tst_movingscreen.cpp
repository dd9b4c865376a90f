// The Moving tab: root summaries, the packages count, seeding, the removal
// question and its count, "Where is it?" with hits as you type, the Pi desk
// status texts against a stand-in service, the Easy LAN button while a
// catch-up runs, following the vault, and the label sheet.

#include "app/tallowickapp.h"
#include "database/tallowickdatabase.h"
#include "fakepidesk.h"
#include "home/homeshell.h"
#include "menuentries.h"
#include "moving/movinglabelsheet.h"
#include "moving/movingrepository.h"
#include "moving/movingscreen.h"
#include "moving/packingwizardscreen.h"
#include "moving/pihostsetting.h"
#include "moving/vessellistmodel.h"
#include "registry/movingproviders.h"
#include "registry/serviceregistry.h"
#include "registry/syncproviders.h"
#include "scripteddialogs.h"
#include "shared/pagestack.h"
#include "sync/syncservice.h"
#include "theme/tallowickfonts.h"
#include "theme/tallowicktheme.h"
#include "vaultfixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPromise>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace tallowick;

namespace {

// Each test gets a new vault, registry, scripted dialogs and page stack. open() must run before
// rows(), titles() or rowOf(), because those dereference screen.
struct MovingFixture
{
    VaultFixture vault;
    ServiceRegistry registry{*vault.db};
    ScriptedDialogs dialogs;
    PageStack stack;
    // Stays null until open() creates the screen and adds it to the stack.
    MovingScreen *screen = nullptr;
    // Every snack-bar message the screen asks for, in the order it asked.
    QStringList snacks;

    // Replaces the registry's sync service before any screen reads it, so each screen opened later
    // gets this instance.
    MovingFixture()
    {
        // A sync service with no identity: it pushes nowhere and its
        // catch-up answers at once.
        registry.override(syncServiceProvider, std::make_shared<SyncService>(*vault.db));
    }
    // Writes made through this repository go to the same vault the screen watches, so they act as
    // edits made elsewhere.
    MovingRepository &repo() { return registry.read(movingRepositoryProvider); }
    MovingScreen &open()
    {
        // The dialog runner is set before any action runs. Removal and edit questions then take
        // the scripted answers and no real dialog opens.
        screen = new MovingScreen(registry);
        screen->setDialogRunner(&dialogs);
        QObject::connect(screen, &MovingScreen::snackBarRequested,
                         [this](const QString &m) { snacks.append(m); });
        stack.addWidget(screen);
        stack.resize(960, 700);
        return *screen;
    }
    // Keeps only the model rows with the given tag (root, hit or other), in model order.
    QList<VesselListModel::Row> rows(int tag) const
    {
        QList<VesselListModel::Row> out;
        for (const auto &row : screen->model()->rows())
            if (row.tag == tag)
                out.append(row);
        return out;
    }
    QStringList titles(int tag) const
    {
        QStringList out;
        for (const auto &row : rows(tag))
            out.append(row.title);
        return out;
    }
    // Returns the index in the full model, not within the tag, so it can be compared with the list
    // view's current row. Returns -1 when nothing matches.
    int rowOf(const QString &uuid, int tag) const
    {
        const auto &all = screen->model()->rows();
        for (int i = 0; i < all.size(); ++i)
            if (all.at(i).uuid == uuid && all.at(i).tag == tag)
                return i;
        return -1;
    }
    // Returns null when the top page is not a packing wizard, so a true result shows that a wizard
    // was pushed.
    PackingWizardScreen *wizard() const { return qobject_cast<PackingWizardScreen *>(stack.currentWidget()); }
};

} // namespace

class TestMovingScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Fonts and the dark theme are set once here. The screenshot test switches themes and sets
    // dark again at its end.
    void initTestCase()
    {
        TallowickFonts::loadAll();
        TallowickTheme::dark().apply(*qApp);
    }

    // The subtitle joins its parts with " · " in this order: kind, item count (always written
    // "items", even for 1), nested count only when nonzero, room only when not empty, and "sealed"
    // last.
    void rootSummaryLine_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("nested");
        QTest::addColumn<QString>("room");
        QTest::addColumn<bool>("sealed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bare bin") << "bin" << 0 << 0 << "" << false << "bin · 0 items";
        QTest::newRow("tote in a room")
            << "tote" << 2 << 0 << "Kitchen" << false << "tote · 2 items · Kitchen";
        QTest::newRow("one item, nests, sealed")
            << "bin" << 1 << 2 << "" << true << "bin · 1 items · 2 nested · sealed";
        QTest::newRow("everything") << "misc" << 3 << 1 << "Garage" << true
                                    << "misc · 3 items · 1 nested · Garage · sealed";
    }
    void rootSummaryLine()
    {
        QFETCH(QString, kind);
        QFETCH(int, items);
        QFETCH(int, nested);
        QFETCH(QString, room);
        QFETCH(bool, sealed);
        QFETCH(QString, expected);
        MovingFixture f;
        // The second argument of createRoot is the number shown in titles such as Bin3.
        const MovingPackage root = f.repo().createRoot(kind, 1, room);
        for (int i = 0; i < items; ++i)
            f.repo().addItem(root.uuid(), QStringLiteral("thing %1").arg(i));
        // Each nest also gets an item and a pouch of its own. The expected text still counts only
        // direct children: nested 2 gives "2 nested", not 4.
        for (int i = 0; i < nested; ++i) {
            const MovingPackage bag = f.repo().addNest(QStringLiteral("bag"), root.uuid());
            // Items and nests deeper down do not count for the root.
            f.repo().addItem(bag.uuid(), QStringLiteral("inner"));
            f.repo().addNest(QStringLiteral("pouch"), bag.uuid());
        }
        if (sealed)
            f.repo().seal(root.uuid());
        f.open();
        const auto roots = f.rows(MovingScreen::RootRow);
        QCOMPARE(roots.size(), 1);
        QCOMPARE(roots.first().subtitle, expected);
    }

    void headerCountsRootsAndNestsAndFollowsTheVault()
    {
        MovingFixture f;
        MovingScreen &screen = f.open();
        QCOMPARE(screen.packagesCountText(), QStringLiteral("0 roots · 0 nests"));
        // With no packages, the model ends with an Empty row titled "No packages yet".
        QCOMPARE(f.screen->model()->rows().last().kind, VesselListModel::Kind::Empty);
        QCOMPARE(f.screen->model()->rows().last().title, QStringLiteral("No packages yet"));

        // Written elsewhere (another screen, a peer): shown without a refresh.
        const MovingPackage tote = f.repo().createRoot(QStringLiteral("tote"));
        const MovingPackage bag = f.repo().addNest(QStringLiteral("bag"), tote.uuid());
        f.repo().addNest(QStringLiteral("pouch"), bag.uuid());
        f.repo().createRoot(QStringLiteral("bin"));
        // Nests are counted at every depth here: the bag and the pouch inside it make 2 nests.
        QCOMPARE(screen.packagesCountText(), QStringLiteral("2 roots · 2 nests"));
        // Bin1 is listed before Tote1 even though the tote was created first.
        QCOMPARE(f.titles(MovingScreen::RootRow), (QStringList{"Bin1", "Tote1"}));
        // The first Other row is the header, and its trailing text repeats the counts.
        const auto header = f.rows(MovingScreen::OtherRow).first();
        QCOMPARE(header.title, QStringLiteral("Your packages"));
        QCOMPARE(header.trailing, QStringLiteral("2 roots · 2 nests"));
    }

    void seedingReportsWhatItCreated()
    {
        MovingFixture f;
        MovingScreen &screen = f.open();
        // The seed button of the no-packages card.
        const int emptyRow = int(screen.model()->rows().size()) - 1;
        QCOMPARE(screen.model()->rows().at(emptyRow).kind, VesselListModel::Kind::Empty);
        // Pressing Return on the Empty row runs the seeding from the card.
        screen.listView()->setCurrentIndex(screen.model()->index(emptyRow));
        QTest::keyClick(screen.listView(), Qt::Key_Return);
        // One seeding run creates 24 roots and reports them in a single snack.
        QCOMPARE(f.snacks, QStringList{"Created 24 packages"});
        QCOMPARE(f.rows(MovingScreen::RootRow).size(), 24);
        QCOMPARE(f.titles(MovingScreen::RootRow).first(), QStringLiteral("Bin1"));
        QCOMPARE(f.titles(MovingScreen::RootRow).last(), QStringLiteral("Tote12"));
        // A second seed, this time through the button, creates nothing and reports "Already
        // seeded", so the root count stays at 24.
        QTest::mouseClick(screen.findChild<QPushButton *>(QStringLiteral("seedButton")), Qt::LeftButton);
        QCOMPARE(f.snacks.last(), QStringLiteral("Already seeded"));
        QCOMPARE(f.repo().rootCount(), 24);
    }

    // The question counts only direct children, while the snack counts everything removed. Two
    // bags plus a pouch in one of them ask about 2 nested vessels but remove 4 notes: the bin and
    // its 3 nests.
    void removalQuestionCountsChildrenAndSnackCountsAll_data()
    {
        QTest::addColumn<bool>("withNests");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("snack");
        QTest::newRow("empty bin") << false << "Soft-delete this package (syncs tombstone to peers)."
                                   << "Removed 1 package/nest note(s)";
        QTest::newRow("two bags, one with a pouch") << true << "Deletes this package and 2 nested vessel(s)."
                                                    << "Removed 4 package/nest note(s)";
    }
    void removalQuestionCountsChildrenAndSnackCountsAll()
    {
        QFETCH(bool, withNests);
        QFETCH(QString, message);
        QFETCH(QString, snack);
        MovingFixture f;
        const MovingPackage bin = f.repo().createRoot(QStringLiteral("bin"));
        const MovingPackage keep = f.repo().createRoot(QStringLiteral("tote"));
        if (withNests) {
            const MovingPackage bag = f.repo().addNest(QStringLiteral("bag"), bin.uuid());
            f.repo().addNest(QStringLiteral("bag"), bin.uuid());
            f.repo().addNest(QStringLiteral("pouch"), bag.uuid());
        }
        MovingScreen &screen = f.open();
        // Cancel first: nothing goes.
        f.dialogs.answers = {false};
        trigger(screen.rootMenu(*f.repo().byUuid(bin.uuid()), &screen), QStringLiteral("Remove"));
        QCOMPARE(f.dialogs.titles, QStringList{"Remove Bin1?"});
        QCOMPARE(f.dialogs.texts, QStringList{message});
        QVERIFY(f.repo().byUuid(bin.uuid()));
        QVERIFY(f.snacks.isEmpty());

        f.dialogs.answers = {true};
        // Asks again; this time the answer true confirms the removal.
        screen.deletePackage(*f.repo().byUuid(bin.uuid()));
        QCOMPARE(f.snacks, QStringList{snack});
        QVERIFY(!f.repo().byUuid(bin.uuid()));
        // Nests at every depth go with their root, and the other root is left alone.
        QCOMPARE(f.repo().nestCount(), 0);
        QCOMPARE(f.titles(MovingScreen::RootRow), QStringList{"Tote1"});
        QVERIFY(f.repo().byUuid(keep.uuid()));
    }

    void searchShowsHitsAsYouTypeAndOpensWhereTheHitLives()
    {
        MovingFixture f;
        const MovingPackage bin = f.repo().createRoot(QStringLiteral("bin"), 3, QStringLiteral("Kitchen"));
        const MovingPackage ziplock = f.repo().addNest(QStringLiteral("ziplock"), bin.uuid());
        const MovingPackage pouch = f.repo().addNest(QStringLiteral("pouch"), ziplock.uuid());
        // setItems gives the pouch four items. Only the first three show in the hit subtitle
        // below.
        f.repo().setItems(pouch.uuid(), {"Blender blade", "Spare fuse", "Manual", "Receipt"});
        f.repo().addItem(bin.uuid(), QStringLiteral("Toaster"));
        const MovingPackage garage = f.repo().createRoot(QStringLiteral("tote"), 1, QStringLiteral("Garage"));
        MovingScreen &screen = f.open();

        // Matching ignores case: "BLEND" finds "Blender blade". The hit's title is the full path
        // of its holder, joined with "-".
        QTest::keyClicks(screen.searchField(), QStringLiteral("BLEND"));
        QCOMPARE(f.titles(MovingScreen::HitRow), QStringList{"Bin3-Ziplock1-Pouch1"});
        QCOMPARE(f.rows(MovingScreen::HitRow).first().subtitle,
                 QStringLiteral("Blender blade · Spare fuse · Manual"));
        // The roots stay listed below the hits.
        QCOMPARE(f.titles(MovingScreen::RootRow), (QStringList{"Bin3", "Tote1"}));

        // The room also matches: "garage" finds Tote1 through its room, with no item named that.
        screen.searchField()->setText(QStringLiteral("garage"));
        QCOMPARE(f.titles(MovingScreen::HitRow), QStringList{"Tote1"});
        // A query of only spaces gives no hits at all.
        screen.searchField()->setText(QStringLiteral("   "));
        QVERIFY(f.rows(MovingScreen::HitRow).isEmpty());

        // Down from the field, then Enter, opens the hit's direct holder.
        screen.searchField()->setText(QStringLiteral("blender"));
        // The window must be shown and exposed so that focus and key navigation reach the widgets.
        f.stack.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.stack));
        screen.searchField()->setFocus();
        // Pressing Down in the field moves the current row into the list, onto the first hit.
        QTest::keyClick(screen.searchField(), Qt::Key_Down);
        QCOMPARE(screen.listView()->currentIndex().row(), f.rowOf(pouch.uuid(), MovingScreen::HitRow));
        QTest::keyClick(screen.listView(), Qt::Key_Return);
        QVERIFY(f.wizard());
        // The blender blade lies in the pouch, but the wizard opens the ziplock that directly
        // holds that pouch.
        QCOMPARE(f.wizard()->rootUuid(), std::optional<QString>(ziplock.uuid()));
        f.stack.pop();

        // A root hit opens that root.
        screen.searchField()->setText(QStringLiteral("toaster"));
        // The toaster lies directly in the bin, so its holder is the root, and the root opens.
        screen.openHit(*f.repo().byUuid(f.rows(MovingScreen::HitRow).first().uuid));
        QCOMPARE(f.wizard()->rootUuid(), std::optional<QString>(bin.uuid()));
        QVERIFY(garage.isRoot());
    }

    void rootMenuSealsReopensAndEdits()
    {
        MovingFixture f;
        const MovingPackage bin = f.repo().createRoot(QStringLiteral("bin"));
        MovingScreen &screen = f.open();
        QMenu *menu = screen.rootMenu(bin, &screen);
        // The third entry switches between Seal and Reopen, depending on the package's status.
        QCOMPARE(actionTexts(menu), (QStringList{"Open in wizard", "Edit", "Seal", "—", "Remove"}));
        trigger(menu, QStringLiteral("Seal"));
        // Sealing sets the status to "packed" and adds "sealed" to the root's subtitle.
        QCOMPARE(f.repo().byUuid(bin.uuid())->status(), QStringLiteral("packed"));
        QCOMPARE(f.rows(MovingScreen::RootRow).first().subtitle, QStringLiteral("bin · 0 items · sealed"));
        menu = screen.rootMenu(*f.repo().byUuid(bin.uuid()), &screen);
        // Once sealed, the same place in the menu reads "Reopen", and reopening sets the status
        // back to "open".
        QCOMPARE(actionTexts(menu).at(2), QStringLiteral("Reopen"));
        trigger(menu, QStringLiteral("Reopen"));
        QCOMPARE(f.repo().byUuid(bin.uuid())->status(), QStringLiteral("open"));

        // The answer fills the three form fields in order: path or name, room and tag. The room is
        // stored trimmed, so " Hall " becomes "Hall".
        f.dialogs.answers = {QStringList{"Bin1", " Hall ", "fragile"}};
        trigger(screen.rootMenu(bin, &screen), QStringLiteral("Edit"));
        QCOMPARE(f.dialogs.titles.last(), QStringLiteral("Edit package"));
        QCOMPARE(f.dialogs.forms.last().size(), 3);
        QCOMPARE(f.dialogs.forms.last().at(0).label, QStringLiteral("Path / name"));
        QCOMPARE(f.repo().byUuid(bin.uuid())->room(), QStringLiteral("Hall"));
        QCOMPARE(f.repo().byUuid(bin.uuid())->tag(), QStringLiteral("fragile"));
        // The tag is stored but does not appear in the subtitle.
        QCOMPARE(f.rows(MovingScreen::RootRow).first().subtitle, QStringLiteral("bin · 0 items · Hall"));

        trigger(screen.rootMenu(bin, &screen), QStringLiteral("Open in wizard"));
        QVERIFY(f.wizard());
        QCOMPARE(f.wizard()->rootUuid(), std::optional<QString>(bin.uuid()));
    }

    // Without a host, both actions stop before sending anything, so zero requests are made. Only
    // the probe's message gives an example host.
    void piStatusTexts_data()
    {
        QTest::addColumn<bool>("withHost");
        QTest::addColumn<bool>("import");
        QTest::addColumn<int>("listStatus");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("requests");
        QTest::newRow("probe, no host")
            << false << false << 200 << "Set Pi host first (e.g. http://192.168.1.50:8080)" << 0;
        QTest::newRow("import, no host") << false << true << 200 << "Set Pi host first" << 0;
        QTest::newRow("probe ok") << true << false << 200 << "Pi OK · 2 boxes" << 1;
        QTest::newRow("probe, login expired")
            << true << false << 401 << "PiBridgeException: Pi session expired — log in on desk first" << 1;
        QTest::newRow("import, login expired")
            << true << true << 401 << "PiBridgeException: Pi session expired — log in on desk first" << 1;
        QTest::newRow("probe, server error")
            << true << false << 500 << "PiBridgeException: boxes HTTP 500" << 1;
        // Box 7 is fetched in full, box 8 is unknown in detail and comes from the list.
        QTest::newRow("import ok") << true << true << 200 << "Imported 4 package/nest notes from Pi" << 3;
    }
    void piStatusTexts()
    {
        QFETCH(bool, withHost);
        QFETCH(bool, import);
        QFETCH(int, listStatus);
        QFETCH(QString, expected);
        QFETCH(int, requests);
        FakePiDesk desk;
        QVERIFY(desk.start());
        // The list mixes an object with a numeric id, a bare 3 and an object with a string id. The
        // import yields just two roots, so the bare 3 adds no package. Box 8 has no number, so it
        // becomes "tote0".
        desk.answers.insert(
            QStringLiteral("/api/moving/boxes"),
            {listStatus, R"({"boxes":[{"id":7,"kind":"bin","number":1},3,{"id":"8","kind":"tote"}]})"});
        desk.answers.insert(
            QStringLiteral("/api/moving/box/7"),
            {200, R"({"id":7,"kind":"bin","number":1,"items":["Kettle"],)"
                  R"("nested":[{"id":"7a","kind":"bag","nested":[{"id":"7b","kind":"pouch"}]}]})"});
        MovingFixture f;
        MovingScreen &screen = f.open();
        if (withHost)
            screen.setPiHost(desk.base());
        if (import)
            screen.importPi();
        else
            screen.probePi();
        // When a host is set, the status shows an in-progress text right away, before any reply
        // arrives.
        if (withHost)
            QCOMPARE(*screen.piStatus(),
                     import ? QStringLiteral("Importing from Pi…") : QStringLiteral("Probing…"));
        // Allows up to 20 s for the reply to reach the screen. The label must then show the same
        // text as piStatus().
        QTRY_COMPARE_WITH_TIMEOUT(screen.piStatus().value_or(QString()), expected, 20000);
        QCOMPARE(screen.piStatusLabel()->text(), expected);
        QCOMPARE(desk.seen.size(), requests);
        // The four notes are the two roots plus bag 7a and pouch 7b, which gives 2 nests.
        if (withHost && import && listStatus == 200) {
            QCOMPARE(f.snacks, QStringList{"Imported 4 Moving notes from Pi"});
            QCOMPARE(f.titles(MovingScreen::RootRow), (QStringList{"bin1", "tote0"}));
            QCOMPARE(f.repo().nestCount(), 2);
        }
    }

    // Pressing Return in the host field stores the trimmed value in the prefs and shows it as the
    // Pi subtitle. A new screen loads it back from the same prefs.
    void piHostIsStoredTrimmed()
    {
        MovingFixture f;
        MovingScreen &screen = f.open();
        QCOMPARE(screen.piHost(), std::nullopt);
        screen.piHostField()->setText(QStringLiteral("http://127.0.0.1:8080 "));
        QTest::keyClick(screen.piHostField(), Qt::Key_Return);
        QCOMPARE(screen.piHost(), std::optional<QString>(QStringLiteral("http://127.0.0.1:8080")));
        QCOMPARE(PiHostSetting(f.vault.db->prefs()).load(),
                 std::optional<QString>(QStringLiteral("http://127.0.0.1:8080")));
        QCOMPARE(screen.findChild<QLabel *>(QStringLiteral("piSubtitle"))->text(),
                 QStringLiteral("http://127.0.0.1:8080"));
        // A new screen reads it back.
        MovingScreen again(f.registry);
        QCOMPARE(again.piHost(), std::optional<QString>(QStringLiteral("http://127.0.0.1:8080")));
    }

    void easyLanButtonWhileACatchUpRuns_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("snacks");
        QTest::newRow("caught up") << false << "Caught up 3 notes with Den PC"
                                   << QStringList{"Caught up 3 notes with Den PC"};
        QTest::newRow("fails") << true << "no peer answered" << QStringList{};
    }
    void easyLanButtonWhileACatchUpRuns()
    {
        QFETCH(bool, fails);
        QFETCH(QString, status);
        QFETCH(QStringList, snacks);
        MovingFixture f;
        MovingScreen &screen = f.open();
        // A shared promise lets the test choose when the runner's future finishes, and whether it
        // fails.
        auto promise = std::make_shared<QPromise<QString>>();
        // The runner takes the place of the real Easy LAN sync. Each tap that starts a sync calls
        // it once.
        screen.setEasyLanRunner([promise] {
            promise->start();
            return promise->future();
        });
        QCOMPARE(screen.lanTitleLabel()->text(), QStringLiteral("Easy LAN Sync"));
        QCOMPARE(screen.lanMessageLabel()->text(),
                 QStringLiteral("Tap once: host + scan home Wi‑Fi + catch up notes & packs."));
        QVERIFY(screen.easyLanButton()->isEnabled());
        QTest::mouseClick(screen.easyLanButton(), Qt::LeftButton);
        // The click switches to the syncing state straight away: the button is disabled, reads
        // "Syncing…", and the status says "Scanning LAN…".
        QVERIFY(screen.isSyncing());
        QCOMPARE(screen.easyLanButton()->text(), QStringLiteral("Syncing…"));
        QVERIFY(!screen.easyLanButton()->isEnabled());
        QCOMPARE(screen.easyLanStatus(), std::optional<QString>(QStringLiteral("Scanning LAN…")));
        // A second tap while it runs starts nothing.
        screen.easyLan();
        // On failure, the exception's message becomes the status and no snack appears. On success,
        // the result becomes the status and is also shown as a snack.
        if (fails)
            promise->setException(std::make_exception_ptr(std::runtime_error("no peer answered")));
        else
            promise->addResult(status);
        promise->finish();
        // The screen sees the finished future only through the event loop, so the test waits.
        QTRY_VERIFY(screen.easyLanButton()->isEnabled());
        QVERIFY(!screen.isSyncing());
        // Uses endsWith so the button text may carry something in front of the title.
        QVERIFY(screen.easyLanButton()->text().endsWith(QStringLiteral("Easy LAN Sync")));
        QCOMPARE(screen.easyLanStatus(), std::optional<QString>(status));
        QCOMPARE(f.snacks, snacks);
    }

    // No runner is set, and the fixture's sync service has no identity. The screen reports "not
    // ready" and leaves the button enabled.
    void easyLanWithAServiceThatIsNotReady()
    {
        MovingFixture f;
        MovingScreen &screen = f.open();
        screen.easyLan();
        QTRY_COMPARE(screen.easyLanStatus().value_or(QString()),
                     QStringLiteral("Sync not ready — restart the app"));
        QVERIFY(screen.easyLanButton()->isEnabled());
    }

    void labelsForAllRootsOrTheHitsRoots()
    {
        MovingFixture f;
        const MovingPackage bin = f.repo().createRoot(QStringLiteral("bin"), 1, QStringLiteral("Kitchen"));
        f.repo().setItems(bin.uuid(), {"Kettle", "Mugs"});
        const MovingPackage bag = f.repo().addNest(QStringLiteral("bag"), bin.uuid());
        f.repo().addItem(bag.uuid(), QStringLiteral("Drill bits"));
        f.repo().createRoot(QStringLiteral("tote"));
        f.repo().createRoot(QStringLiteral("tote"));
        MovingScreen &screen = f.open();
        QTemporaryDir out;
        QStringList opened;
        // PDFs go to a temporary directory, and the opener only records each path instead of
        // opening a viewer.
        screen.setLabelOutput(out.path(), [&opened](const QString &path) { opened.append(path); });

        // Counts the page objects by "/Type /Page" followed by a newline, CR, ">", "/" or a space.
        // This leaves out "/Type /Pages". An unreadable file gives -1.
        auto pages = [](const QString &path) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return -1;
            const QByteArray pdf = file.readAll();
            return int(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page>") +
                       pdf.count("/Type /Page/") + pdf.count("/Type /Page "));
        };
        const QString all = screen.printLabels(QPageSize::A4);
        // printLabels returns the path of the PDF and hands that path to the opener exactly once.
        QCOMPARE(opened, QStringList{all});
        QVERIFY(all.startsWith(out.path()));
        QFile pdf(all);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QCOMPARE(pdf.read(5), QByteArray("%PDF-"));
        // Three roots, two labels to a page.
        QCOMPARE(pages(all), 2);
        // Keeps a copy of the sheet only when a folder for screenshots is given.
        if (const QString shots = qEnvironmentVariable("TALLOWICK_SHOTS_DIR"); !shots.isEmpty())
            QFile::copy(all, shots + QStringLiteral("/labels.pdf"));

        // While searching: the roots holding the hits, each once.
        screen.searchField()->setText(QStringLiteral("drill"));
        // "drill" is found only in the bag inside Bin1, so just that one root gets a label: one
        // page, in a new file.
        const QString hits = screen.printLabels(QPageSize::Letter);
        QVERIFY(hits != all);
        QCOMPARE(pages(hits), 1);
        QCOMPARE(f.snacks.last(), QStringLiteral("1 label → ") + hits);

        screen.searchField()->setText(QStringLiteral("nothing like it"));
        // With no hits, no file is written, an empty path comes back, and the snack says there is
        // nothing to label.
        QCOMPARE(screen.printLabels(), QString());
        QCOMPARE(f.snacks.last(), QStringLiteral("No packages to label"));
    }

    // Smoke of the look: each state paints something of its own in both
    // themes. With TALLOWICK_SHOTS_DIR set the pictures are kept to look at.
    void screenshotsInBothThemes_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << true;
        QTest::newRow("light") << false;
    }
    void screenshotsInBothThemes()
    {
        QFETCH(bool, dark);
        (dark ? TallowickTheme::dark() : TallowickTheme::light()).apply(*qApp);
        const QString shots = qEnvironmentVariable("TALLOWICK_SHOTS_DIR");
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        // Renders the widget into an image. It is saved as theme-name.png only when a folder for
        // screenshots is set.
        auto shot = [&](QWidget &w, const QString &name) {
            const QImage image = w.grab().toImage();
            if (!shots.isEmpty())
                image.save(shots + QLatin1Char('/') + theme + QLatin1Char('-') + name +
                           QStringLiteral(".png"));
            return image;
        };
        // Counts the distinct colours on a grid of every third pixel. More than 20 shows that more
        // than a flat background was painted.
        auto colours = [](const QImage &image) {
            QSet<QRgb> seen;
            for (int y = 0; y < image.height(); y += 3)
                for (int x = 0; x < image.width(); x += 3)
                    seen.insert(image.pixel(x, y));
            return seen.size();
        };
        MovingFixture f;
        MovingScreen &screen = f.open();
        f.stack.resize(1280, 720);
        const QImage empty = shot(f.stack, QStringLiteral("moving-empty"));
        screen.seed();
        // After seeding, the first root row is Bin1, matching the order the seeding test expects.
        const MovingPackage bin1 = *f.repo().byUuid(f.rows(MovingScreen::RootRow).first().uuid);
        f.repo().setItems(bin1.uuid(), {"Kettle", "Blender", "Mugs", "Tea towels"});
        const MovingPackage bag = f.repo().addNest(QStringLiteral("ziplock"), bin1.uuid());
        f.repo().setItems(bag.uuid(), {"Blender blade", "Spare fuse"});
        f.repo().addNest(QStringLiteral("pouch"), bag.uuid());
        f.repo().updateMeta(bin1.uuid(), QStringLiteral("Bin1"), QStringLiteral("Kitchen"), QString());
        const QImage seeded = shot(f.stack, QStringLiteral("moving-seeded"));
        screen.searchField()->setText(QStringLiteral("blender"));
        const QImage searching = shot(f.stack, QStringLiteral("moving-searching"));
        QVERIFY(colours(empty) > 20);
        // Each state has to change the picture: seeding against empty, and searching against
        // seeded.
        QVERIFY(empty != seeded);
        QVERIFY(seeded != searching);

        screen.openWizard(bin1.uuid());
        auto *wizard = f.wizard();
        QVERIFY(wizard);
        wizard->focusOn(bag.uuid());
        QImage wide = shot(f.stack, QStringLiteral("wizard-1280"));
        // Narrowing to 700 px captures the wizard's narrow layout, and the grab keeps that width.
        f.stack.resize(700, 720);
        QImage narrow = shot(f.stack, QStringLiteral("wizard-700"));
        QVERIFY(colours(wide) > 20);
        QCOMPARE(narrow.width(), 700);
        f.stack.pop();
        screen.openWizard();
        shot(f.stack, QStringLiteral("wizard-picker"));
        // Puts the dark theme back so later tests see the same look as in initTestCase.
        TallowickTheme::dark().apply(*qApp);
    }

    // Uses the whole app with the backdrop video off, so window-level shortcuts and the app's own
    // page stack are exercised.
    void ctrlFFindsInTheMovingTabAndTheWizardGoesOnTheWindowsStack()
    {
        VaultFixture v;
        ServiceRegistry registry(*v.db);
        registry.override(syncServiceProvider, std::make_shared<SyncService>(*v.db));
        registry.read(movingRepositoryProvider).createRoot(QStringLiteral("bin"));
        TallowickApp::Options options;
        options.backdrop.playVideo = false;
        options.appScreens = true;
        TallowickApp app(registry, options);
        app.resize(1280, 720);
        app.show();
        QVERIFY(QTest::qWaitForWindowActive(&app));
        HomeShell *shell = app.homeShell();
        shell->select(2);
        // The shell may make its screens anew while it settles: take the one shown now.
        QTRY_VERIFY(qobject_cast<MovingScreen *>(shell->screen(2)));
        auto *moving = qobject_cast<MovingScreen *>(shell->screen(2));
        // The window-level Find shortcut has to move focus into the Moving screen's search field.
        QTest::keySequence(&app, QKeySequence::Find);
        QTRY_VERIFY(moving->searchField()->hasFocus());
        QTest::keyClicks(moving->searchField(), QStringLiteral("bin1"));
        QTest::keyClick(moving->searchField(), Qt::Key_Down);
        QTest::keyClick(moving->listView(), Qt::Key_Return);
        // The wizard goes onto the app's page stack, which grows from 1 page to 2.
        QCOMPARE(app.pageStack()->count(), 2);
        auto *wizard = qobject_cast<PackingWizardScreen *>(app.pageStack()->currentWidget());
        QVERIFY(wizard);
        QCOMPARE(wizard->title(), QStringLiteral("Bin1"));
        // Only the press: it closes the page, which is gone before a release.
        QTest::keyPress(wizard->itemField(), Qt::Key_Escape);
        // Pressing Escape in the item field pops the wizard, leaving one page.
        QCOMPARE(app.pageStack()->count(), 1);
    }

    void qrCodeOfAShortText()
    {
        // The modules form a grid of rows. The bottom-right corner has no finder pattern, so it is
        // light.
        const auto modules = MovingLabelSheet::qrModules(QStringLiteral("Bin1"));
        // Version 1: 21 by 21 modules, finder patterns dark in three corners.
        QCOMPARE(modules.size(), 21);
        QCOMPARE(modules.first().size(), 21);
        QVERIFY(modules[0][0] && modules[0][20] && modules[20][0]);
        QVERIFY(!modules[20][20]);
        // codeText percent-encodes the path: the space in "Bin3 A" becomes %20.
        QCOMPARE(MovingLabelSheet::codeText(QStringLiteral("u-1"), QStringLiteral("Bin3 A")),
                 QStringLiteral("tallowick:moving:u-1?path=Bin3%20A"));
    }
};

QTEST_MAIN(TestMovingScreen)
#include "tst_movingscreen.moc"
