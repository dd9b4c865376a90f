// The home shell: layout by width, the tab index from the registry, which
// screens survive a tab switch and which are made anew.

#include "app/tallowickapp.h"
#include "debug/debugpaneloverlay.h"
#include "home/compactexplanation.h"
#include "home/compactnavrail.h"
#include "home/contentpanel.h"
#include "home/explanationcard.h"
#include "home/homeshell.h"
#include "home/intstate.h"
#include "home/leftrail.h"
#include "home/railrow.h"
#include "registry/serviceregistry.h"
#include "registry/shellproviders.h"
#include "theme/tallowickfonts.h"
#include "theme/tallowicktheme.h"
#include "vaultfixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace tallowick;

namespace {

// Every screen gets a search field, so a test can see whether a screen kept
// its state or was made anew.
QWidget *searchScreen(int index, QWidget *parent)
{
    // The screen is owned by parent; its name, screen plus the index, and the field's name,
    // search, let the helpers below find them.
    auto *screen = new QWidget(parent);
    screen->setObjectName(QStringLiteral("screen%1").arg(index));
    auto *layout = new QVBoxLayout(screen);
    auto *field = new QLineEdit(screen);
    field->setObjectName(QStringLiteral("search"));
    layout->addWidget(field);
    return screen;
}

// Looks the field up on the screen the shell holds now at that index, so after a panel rebuild it
// reads the new screen's empty field rather than the old text.
QString searchText(HomeShell &shell, int index)
{
    return shell.screen(index)->findChild<QLineEdit *>(QStringLiteral("search"))->text();
}

void typeSearch(HomeShell &shell, int index, const QString &text)
{
    shell.screen(index)->findChild<QLineEdit *>(QStringLiteral("search"))->setText(text);
}

// Declaration order matters: the registry needs the vault's database, index is read from the
// registry, and the shell is built over that same IntState with searchScreen as its screen
// factory. Because they share the IntState, setting index moves the shell and a select in the
// shell writes index.
struct ShellFixture
{
    VaultFixture vault;
    ServiceRegistry registry{*vault.db};
    IntState &index = registry.read(shellTabIndexProvider);
    HomeShell shell{index, &searchScreen};

    // The shell is shown at once, so its layout and first panel come from this size; the tests
    // expect panelGeneration to be 1 after this.
    explicit ShellFixture(QSize size)
    {
        shell.resize(size);
        shell.show();
    }
};

} // namespace

class TestHomeShell : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        TallowickFonts::loadAll();
        TallowickTheme::dark().apply(*qApp);
    }

    // 960 is the narrowest width with the three-pane layout; 959 and anything narrower get the
    // compact rail and the compact explanation instead of the left rail.
    void layoutByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("triPane");
        QTest::newRow("959") << 959 << false;
        QTest::newRow("960") << 960 << true;
        QTest::newRow("narrow") << 500 << false;
        QTest::newRow("1920") << 1920 << true;
    }
    void layoutByWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, triPane);
        ShellFixture f(QSize(width, 700));
        QCOMPARE(f.shell.isTriPane(), triPane);
        QCOMPARE(f.shell.leftRail()->isVisible(), triPane);
        QCOMPARE(f.shell.compactRail()->isVisible(), !triPane);
        QCOMPARE(f.shell.compactExplanation()->isVisible(), !triPane);
        ContentPanel *panel = f.shell.contentPanel();
        // One panel, made at the size the shell is first shown with.
        QCOMPARE(f.shell.panelGeneration(), 1);
        // Nine screens, one for each tab index 0 through 8.
        QCOMPARE(panel->count(), 9);
        if (triPane) {
            // Notes: the 420-wide card on the right, the clear zone between.
            QCOMPARE(panel->form(), ContentPanel::Form::Card);
            // The card is kCardWidth wide and sits kCardMargin in from the shell's right and top
            // edges, so its left edge is width − kCardMargin − kCardWidth.
            QCOMPARE(panel->currentScreen()->width(), HomeShell::kCardWidth);
            QCOMPARE(panel->geometry().right(), width - 1);
            QCOMPARE(
                panel->currentScreen()->mapTo(&f.shell, QPoint(0, 0)),
                QPoint(width - ContentPanel::kCardMargin - HomeShell::kCardWidth, ContentPanel::kCardMargin));
            // The clear zone starts at the left rail's right edge and lets mouse events pass
            // through it.
            QVERIFY(f.shell.centreZone());
            QCOMPARE(f.shell.centreZone()->x(), LeftRail::kWidth);
            QVERIFY(f.shell.centreZone()->testAttribute(Qt::WA_TransparentForMouseEvents));
            QCOMPARE(f.shell.leftRail()->width(), LeftRail::kWidth);
        } else {
            QCOMPARE(panel->form(), ContentPanel::Form::FullBleed);
            // The compact rail is 72 wide; the panel starts right after it and right below the
            // compact explanation, and reaches the right edge.
            QCOMPARE(f.shell.compactRail()->width(), 72);
            QCOMPARE(panel->x(), 72);
            QCOMPARE(panel->geometry().right(), width - 1);
            QCOMPARE(panel->y(), f.shell.compactExplanation()->geometry().bottom() + 1);
            QVERIFY(!f.shell.centreZone());
        }
    }

    // Knowledge (1) and Moving (2) fill the width right of the rail and have no clear zone; Notes,
    // Sprints and More keep the card.
    void fullWidthTabs_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("fullWidth");
        QTest::newRow("notes") << 0 << false;
        QTest::newRow("knowledge") << 1 << true;
        QTest::newRow("moving") << 2 << true;
        QTest::newRow("sprints") << 3 << false;
        QTest::newRow("more") << 8 << false;
    }
    void fullWidthTabs()
    {
        QFETCH(int, tab);
        QFETCH(bool, fullWidth);
        ShellFixture f(QSize(1280, 800));
        f.shell.select(tab);
        ContentPanel *panel = f.shell.contentPanel();
        QCOMPARE(panel->form() == ContentPanel::Form::FullBleed, fullWidth);
        QCOMPARE(f.shell.centreZone() == nullptr, fullWidth);
        QCOMPARE(panel->currentScreen(), f.shell.screen(tab));
        // Full-bleed at 1280×800 means x from LeftRail::kWidth to the right edge and the whole 800
        // of height.
        if (fullWidth)
            QCOMPARE(panel->geometry(), QRect(LeftRail::kWidth, 0, 1280 - LeftRail::kWidth, 800));
        else
            QCOMPARE(panel->currentScreen()->width(), HomeShell::kCardWidth);
    }

    // Values outside 0..8 written straight into the registry: the shell reports the raw value as
    // currentIndex but shows tab 0, Notes, with its screen and its CAPTURE kicker.
    void outOfRangeIndex_data()
    {
        QTest::addColumn<int>("value");
        QTest::newRow("9") << 9;
        QTest::newRow("-1") << -1;
    }
    void outOfRangeIndex()
    {
        QFETCH(int, value);
        ShellFixture f(QSize(1280, 800));
        // Starts on Folders so that falling back to tab 0 is a visible change.
        f.shell.select(4);
        f.index.setValue(value);
        QCOMPARE(f.shell.currentIndex(), value);
        QCOMPARE(f.shell.shownIndex(), 0);
        QCOMPARE(f.shell.meta().id, QStringLiteral("notes"));
        QCOMPARE(f.shell.contentPanel()->currentScreen(), f.shell.screen(0));
        QCOMPARE(f.shell.leftRail()->explanation()->kickerText(), QStringLiteral("CAPTURE"));
    }

    // select ignores indices outside 0..8, so the registry and the shown tab both stay at 5.
    void selectOutsideRangeChangesNothing()
    {
        ShellFixture f(QSize(1280, 800));
        f.shell.select(5);
        f.shell.select(9);
        f.shell.select(-1);
        QCOMPARE(f.index.value(), 5);
        QCOMPARE(f.shell.shownIndex(), 5);
    }

    // Writing the registry alone, without select, switches the screen and the rail's explanation
    // to tab 7, Presets.
    void registryDrivesShell()
    {
        ShellFixture f(QSize(1280, 800));
        f.index.setValue(7);
        QCOMPARE(f.shell.contentPanel()->currentScreen(), f.shell.screen(7));
        QCOMPARE(f.shell.leftRail()->explanation()->kickerText(), QStringLiteral("PLACEMENT"));
        QCOMPARE(f.shell.leftRail()->explanation()->loopText(),
                 QStringLiteral("Name · X/Y · Size · Attach to Routine"));
        // A tap on a rail row goes through select into the registry.
        auto *row = f.shell.findChild<QAbstractButton *>(QStringLiteral("railTab_sprints"));
        // The rail row for Sprints is found by its object name; clicking it must set the registry
        // to 3.
        QVERIFY(row);
        row->click();
        QCOMPARE(f.index.value(), 3);
    }

    void compactSwitchKeepsScreens()
    {
        // 800 wide is compact; switching tabs here, even to a full-width tab, keeps every screen
        // object and its typed text.
        ShellFixture f(QSize(800, 700));
        typeSearch(f.shell, 0, QStringLiteral("groceries"));
        // QPointer turns null if the screen is deleted, so it tells the same object from one
        // destroyed and replaced.
        QPointer<QWidget> notes = f.shell.screen(0);
        // Through the compact rail, including a full-width tab: no rebuild in compact.
        f.shell.findChild<QAbstractButton *>(QStringLiteral("compactTab_knowledge"))->click();
        QCOMPARE(f.index.value(), 1);
        // Knowledge's kicker in the compact explanation, which shows at most two blurb lines.
        QCOMPARE(f.shell.compactExplanation()->kicker(), QStringLiteral("Hierarchy"));
        QVERIFY(f.shell.compactExplanation()->shownBlurbLines().size() <= 2);
        f.shell.select(4);
        f.shell.select(0);
        // Lets pending events, deferred deletions among them, run before checking that the Notes
        // screen survived.
        QCoreApplication::processEvents();
        QVERIFY(notes);
        QCOMPARE(f.shell.screen(0), notes.data());
        QCOMPARE(searchText(f.shell, 0), QStringLiteral("groceries"));
    }

    // In tri-pane, moving between two card tabs keeps the panel: the generation stays the same and
    // the Notes text survives.
    void triPaneNotesFoldersKeepsScreens()
    {
        ShellFixture f(QSize(1280, 800));
        typeSearch(f.shell, 0, QStringLiteral("groceries"));
        const int generation = f.shell.panelGeneration();
        f.shell.select(4);
        f.shell.select(0);
        QCOMPARE(f.shell.panelGeneration(), generation);
        QCOMPARE(searchText(f.shell, 0), QStringLiteral("groceries"));
    }

    // In tri-pane, crossing between the card group and the full-width group builds a new panel
    // with all nine screens, so text typed on tabs 0 and 5 is gone; moving within the full-width
    // group (Knowledge to Moving) keeps it.
    void triPaneFullWidthRoundTripRecreates()
    {
        ShellFixture f(QSize(1280, 800));
        typeSearch(f.shell, 0, QStringLiteral("groceries"));
        typeSearch(f.shell, 5, QStringLiteral("morning"));
        QPointer<QWidget> oldNotes = f.shell.screen(0);
        f.shell.select(1);
        // Every screen is new, not only the one shown.
        QCOMPARE(searchText(f.shell, 0), QString());
        QCOMPARE(searchText(f.shell, 5), QString());
        typeSearch(f.shell, 1, QStringLiteral("tree"));
        f.shell.select(2); // Knowledge → Moving stays in the full-width group
        QCOMPARE(searchText(f.shell, 1), QStringLiteral("tree"));
        f.shell.select(0);
        QCOMPARE(searchText(f.shell, 0), QString());
        QCOMPARE(searchText(f.shell, 1), QString());
        QTRY_VERIFY(oldNotes.isNull()); // the old panel is gone, not hidden forever
    }

    // A panel is rebuilt only when a resize crosses 960: 959 → 960 and 1280 → 900 do, while 1280 →
    // 1000 and 700 → 959 stay on one side and keep the text.
    void resizeAcross960Recreates_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("recreated");
        QTest::newRow("959 → 960") << 959 << 960 << true;
        QTest::newRow("1280 → 900") << 1280 << 900 << true;
        QTest::newRow("1280 → 1000") << 1280 << 1000 << false;
        QTest::newRow("700 → 959") << 700 << 959 << false;
    }
    void resizeAcross960Recreates()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, recreated);
        ShellFixture f(QSize(from, 700));
        // Tab 3, Sprints, is a card tab, so only a layout change can clear its text here.
        typeSearch(f.shell, 3, QStringLiteral("deep work"));
        f.shell.resize(to, 700);
        QCOMPARE(searchText(f.shell, 3).isEmpty(), recreated);
    }

    // Each row names a tab's placeholder screen and the four empty-state labels it must show:
    // title, kicker, message and hint.
    void placeholdersExplainTheirTab_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("kicker");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("hint");
        QTest::newRow("notes")
            << 0 << "tabScreen_notes"
            << "Notes"
            << "CAPTURE"
            << "Write and organize notes. Search, pin, and open any note as a sticky. This is "
               "the heart of Tallowick — local, private, always yours."
            << "Capture → Organize → Focus or Presence";
        QTest::newRow("knowledge")
            << 1 << "tabScreen_knowledge"
            << "Knowledge"
            << "HIERARCHY"
            << "Node tree of polymorphic notes — distills, sections, flowers. Body-first "
               "reading. Same vault as stickies; offline on every device."
            << "Tree → open face → edit body → sync catch-up";
        QTest::newRow("moving")
            << 2 << "tabScreen_moving"
            << "Moving"
            << "PACK"
            << "Tallowick 2.0 — Bin/Tote packing with nested bags, items, and search. Same "
               "Note vault as Knowledge; Pi desk optional bridge. Works offline."
            << "Wizard → nest bags → items · seal · search later";
        QTest::newRow("sprints")
            << 3 << "tabScreen_sprints"
            << "Sprints"
            << "FOCUS"
            << "Ordered notes with calm timers that auto-advance. Start a sprint when you "
               "need deep work without a noisy feed."
            << "Notes → Sprint → Start → Auto-advance";
        QTest::newRow("folders") << 4 << "tabScreen_folders"
                                 << "Folders"
                                 << "ORGANIZE"
                                 << "Nest notes in folders. Filter the Notes list by folder chips. Simple "
                                    "structure — no cloud folders, no plugins."
                                 << "Create folder → Assign notes → Filter";
        QTest::newRow("routines")
            << 5 << "tabScreen_routines"
            << "Routines"
            << "SCHEDULE"
            << "Time-based presence. At the right minute, a note can appear as a sticky at a "
               "Location Preset — especially powerful on desktop."
            << "Preset → Routine → Time → Sticky appears";
        QTest::newRow("stickies")
            << 6 << "tabScreen_stickies"
            << "Stickies"
            << "PRESENCE"
            << "Live with your notes. The Sticky Board holds open stickies; pinned notes open "
               "automatically. True floating windows come with the desktop build."
            << "Open / pin → Board → Spatial presence";
        QTest::newRow("presets") << 7 << "tabScreen_presets"
                                 << "Presets"
                                 << "PLACEMENT"
                                 << "Named screen positions for desktop stickies — e.g. “Top Right Primary”. "
                                    "Routines use these so notes land where you need them."
                                 << "Name · X/Y · Size · Attach to Routine";
        QTest::newRow("more")
            << 8 << "tabScreen_more"
            << "More"
            << "SETTINGS"
            << "LAN-first sync, optional Tailscale, pairing, sounds, and widget configs. "
               "Discovery is not access — pair to share a vault. Programmer API defaults to "
               "loopback; LAN needs token."
            << "Discover → Pair → Sync · local always works";
    }
    void placeholdersExplainTheirTab()
    {
        QFETCH(int, tab);
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(QString, kicker);
        QFETCH(QString, message);
        QFETCH(QString, hint);
        VaultFixture v;
        ServiceRegistry registry(*v.db);
        // The shell is built from the index alone, without searchScreen, so it makes its own
        // placeholder screens.
        HomeShell shell(registry.read(shellTabIndexProvider));
        shell.resize(1280, 800);
        shell.show();
        QWidget *screen = shell.screen(tab);
        QCOMPARE(screen->objectName(), name);
        // A missing label yields "<no label>" with its name, so the compare fails with a readable
        // value instead of using a null pointer.
        const auto text = [&](const char *label) {
            auto *l = screen->findChild<QLabel *>(QLatin1String(label));
            return l ? l->text() : QStringLiteral("<no %1>").arg(QLatin1String(label));
        };
        QCOMPARE(text("emptyStateTitle"), title);
        QCOMPARE(text("emptyStateKicker"), kicker);
        QCOMPARE(text("emptyStateMessage"), message);
        QCOMPARE(text("emptyStateHint"), hint);
    }

    // Nothing of the shell falls outside the window, in both themes at both
    // layouts. The renders are left in screenshots/ for a person to look at;
    // writing them is not part of what is checked.
    void shellStaysInsideTheWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("tab");
        QTest::newRow("960x600") << QSize(960, 600) << 0;
        QTest::newRow("1920x1080") << QSize(1920, 1080) << 0;
        QTest::newRow("1920x1080-knowledge") << QSize(1920, 1080) << 1;
        QTest::newRow("800x600") << QSize(800, 600) << 3;
    }
    void shellStaysInsideTheWindow()
    {
        QFETCH(QSize, size);
        QFETCH(int, tab);
        VaultFixture v;
        ServiceRegistry registry(*v.db);
        TallowickApp::Options options;
        options.backdrop.playVideo = false;
        TallowickApp app(registry, options);
        app.resize(size);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        // Showing the app still yields one panel; select then chooses the tab under test, tab 1
        // being full-width.
        QCOMPARE(app.homeShell()->panelGeneration(), 1);
        app.homeShell()->select(tab);
        // Screenshots go into a screenshots directory beside the test binary; a failed save only
        // warns and never fails the test.
        const QString dir =
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("screenshots"));
        QDir().mkpath(dir);
        for (ThemeMode mode : {ThemeMode::Dark, ThemeMode::Light}) {
            app.setThemeMode(mode);
            // Waits for the theme cross-fade to end so the grab and the geometry checks see the
            // settled window.
            QTRY_VERIFY(!app.isCrossFading());
            const QString name =
                QStringLiteral("%1/shell-%2-%3.png")
                    .arg(dir, QString::fromLatin1(QTest::currentDataTag()),
                         mode == ThemeMode::Dark ? QStringLiteral("dark") : QStringLiteral("light"));
            if (!app.grab().toImage().save(name))
                qWarning("screenshot not written: %s", qPrintable(name));
            const QRect window = app.rect();
            // Only widgets that are direct children of the shell and visible within the app are
            // checked against the window's rectangle.
            for (QWidget *w : app.homeShell()->findChildren<QWidget *>()) {
                if (w->isVisibleTo(&app) && w->parentWidget() == app.homeShell())
                    QVERIFY2(window.contains(QRect(w->mapTo(&app, QPoint(0, 0)), w->size())),
                             qPrintable(w->objectName()));
            }
        }
        // Back to dark, the theme initTestCase set.
        app.setThemeMode(ThemeMode::Dark);
    }

    // At common laptop sizes every tab row can be brought into view, and
    // then lies wholly inside the rail's visible column and clear of the
    // explanation card.
    void railRowsReachableAndUncovered_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x720") << QSize(1280, 720);
        QTest::newRow("1366x768") << QSize(1366, 768);
        QTest::newRow("960x600") << QSize(960, 600);
    }
    void railRowsReachableAndUncovered()
    {
        QFETCH(QSize, size);
        ShellFixture f(size);
        QVERIFY(QTest::qWaitForWindowExposed(&f.shell));
        LeftRail *rail = f.shell.leftRail();
        QVERIFY(rail);
        QWidget *viewport = rail->listViewport();
        ExplanationCard *card = rail->explanation();
        // For each of the nine tabs, selecting it must scroll its row wholly into the rail's
        // viewport; QTRY gives the scroll time to finish.
        for (int i = 0; i < 9; ++i) {
            f.shell.select(i);
            RailRow *row = rail->row(i);
            QTRY_VERIFY2(viewport->rect().contains(QRect(row->mapTo(viewport, QPoint(0, 0)), row->size())),
                         qPrintable(row->objectName()));
            const QRect rowInRail(row->mapTo(rail, QPoint(0, 0)), row->size());
            const QRect cardInRail(card->mapTo(rail, QPoint(0, 0)), card->size());
            // The row, mapped into the rail, must not overlap the explanation card and must lie
            // inside the rail.
            QVERIFY2(!rowInRail.intersects(cardInRail), qPrintable(row->objectName()));
            QVERIFY(rail->rect().contains(rowInRail));
        }
        // The card is whole: its blurb is never cut.
        QCOMPARE(card->blurbText(), tabMetaForIndex(8).blurb);
    }

    // Shrinking the window keeps the selected row in view, and the selected
    // pill is as wide with the rail's scroll bar showing as without it.
    void railKeepsSelectionAndPillWidth()
    {
        // At 1000 high the rail needs no scroll bar, so the width taken at line below is the pill
        // without one.
        ShellFixture f(QSize(1280, 1000));
        QVERIFY(QTest::qWaitForWindowExposed(&f.shell));
        LeftRail *rail = f.shell.leftRail();
        f.shell.select(8);
        RailRow *last = rail->row(8);
        QTRY_VERIFY(!rail->findChild<QScrollArea *>()->verticalScrollBar()->isVisible());
        const int tallWidth = last->width();
        // 960×520 keeps the three-pane layout but is short enough that the rail scrolls; the
        // selected last row must stay in view at the same width.
        f.shell.resize(960, 520);
        QWidget *viewport = rail->listViewport();
        QTRY_VERIFY(rail->findChild<QScrollArea *>()->verticalScrollBar()->isVisible());
        QTRY_VERIFY(viewport->rect().contains(QRect(last->mapTo(viewport, QPoint(0, 0)), last->size())));
        QTRY_COMPARE(last->width(), tallWidth);
    }

    // The debug button never lies over a screen: where it overlaps the
    // content panel the screens stop above it, while the card keeps its
    // margins.
    void contentKeepsClearOfDebugButton_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("tab");
        QTest::newRow("card") << QSize(1280, 800) << 0;
        QTest::newRow("full-bleed") << QSize(1280, 800) << 1;
        QTest::newRow("compact") << QSize(800, 600) << 0;
    }
    void contentKeepsClearOfDebugButton()
    {
        QFETCH(QSize, size);
        QFETCH(int, tab);
        VaultFixture v;
        ServiceRegistry registry(*v.db);
        TallowickApp::Options options;
        options.backdrop.playVideo = false;
        // searchScreen stands in for the app's screens so each screen is a plain widget that the
        // geometry check can map.
        options.screens = &searchScreen;
        TallowickApp app(registry, options);
        app.resize(size);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        app.homeShell()->select(tab);
        // QTRY because the button may not yet be visible right after the tab switch.
        QWidget *button = app.debugOverlay()->toggleButton();
        QTRY_VERIFY(button->isVisible());
        const QRect buttonInApp(button->mapTo(&app, QPoint(0, 0)), button->size());
        QWidget *screen = app.homeShell()->screen(tab);
        QTRY_VERIFY(!QRect(screen->mapTo(&app, QPoint(0, 0)), screen->size()).intersects(buttonInApp));
        // The screen's grandparent is expected to be its ContentPanel; if the cast fails the test
        // stops here.
        auto *panel = qobject_cast<ContentPanel *>(screen->parentWidget()->parentWidget());
        QVERIFY(panel);
        // A positive clearance is the room the panel keeps free for the button, which is why the
        // screen ends above it.
        QVERIFY(panel->buttonClearance() > 0);
        // The panel itself still reaches the window's bottom edge.
        QCOMPARE(panel->mapTo(&app, QPoint(0, panel->height())).y(), size.height());
    }
};

QTEST_MAIN(TestHomeShell)
#include "tst_homeshell.moc"
