// The debug panel over the main window: the button on every page, the chips
// running their commands on the bus, the running state and the output.

#include "app/tallowickapp.h"
#include "database/noterepository.h"
#include "debug/debugcommandbus.h"
#include "debug/debugpanel.h"
#include "debug/debugpaneloverlay.h"
#include "home/contentpanel.h"
#include "home/homeshell.h"
#include "home/intstate.h"
#include "moving/movingrepository.h"
#include "registry/debugproviders.h"
#include "registry/movingproviders.h"
#include "registry/serviceregistry.h"
#include "registry/shellproviders.h"
#include "registry/storeproviders.h"
#include "theme/tallowickfonts.h"
#include "theme/tallowicktheme.h"
#include "util/json.h"
#include "vaultfixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPromise>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace tallowick;

namespace {

// A vault and a registry whose repositories write to the vault alone (no
// sync), and the main window over them.
struct WindowFixture
{
    VaultFixture vault;
    ServiceRegistry registry{*vault.db};
    std::unique_ptr<TallowickApp> app;

    explicit WindowFixture(QSize size = QSize(1280, 800))
    {
        registry.override(noteRepositoryProvider, std::make_shared<NoteRepository>(*vault.db));
        registry.override(movingRepositoryProvider, std::make_shared<MovingRepository>(*vault.db));
        TallowickApp::Options options;
        options.backdrop.playVideo = false;
        app = std::make_unique<TallowickApp>(registry, options);
        app->resize(size);
        app->show();
    }

    DebugPanelOverlay *overlay() const { return app->debugOverlay(); }
    DebugPanel *panel() const { return overlay()->panel(); }
    DebugCommandBus &bus() { return registry.read(debugCommandBusProvider); }
    QToolButton *toggle() const { return app->findChild<QToolButton *>(QStringLiteral("debugPanelToggle")); }
    QAbstractButton *chip(const QString &command) const
    {
        return app->findChild<QAbstractButton *>(QStringLiteral("debugChip_") + command);
    }
    QString outputText() const
    {
        return app->findChild<QPlainTextEdit *>(QStringLiteral("debugPanelOutput"))->toPlainText();
    }
    void open()
    {
        if (!overlay()->isOpen())
            toggle()->click();
    }
    // Replaces a command with one whose answer comes when the test says so.
    std::shared_ptr<QPromise<boost::json::object>> pendingCommand(const QString &name)
    {
        auto promise = std::make_shared<QPromise<boost::json::object>>();
        promise->start();
        bus().registerCommand(name, [promise](const DebugCommandBus::Args &) { return promise->future(); });
        return promise;
    }
};

boost::json::object parsedOutput(const QString &text)
{
    const auto parsed = json::parse(text.toStdString());
    if (!parsed || !parsed->is_object())
        return {};
    return parsed->as_object();
}

QString str(const boost::json::object &o, const char *key)
{
    const auto *v = o.if_contains(key);
    return v && v->is_string() ? json::toQString(v->get_string()) : QString();
}

int enabledChips(const WindowFixture &f)
{
    int n = 0;
    for (const QString &command : DebugPanel::chipCommands())
        n += f.chip(command)->isEnabled() ? 1 : 0;
    return n;
}

} // namespace

class TestDebugPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        TallowickFonts::loadAll();
        TallowickTheme::dark().apply(*qApp);
    }

    void buildingTheWindowMakesTheBus()
    {
        VaultFixture v;
        ServiceRegistry registry(*v.db);
        QVERIFY(!registry.isCreated(&debugCommandBusProvider));
        TallowickApp::Options options;
        options.backdrop.playVideo = false;
        TallowickApp app(registry, options);
        // Before the first frame and before any background start.
        QVERIFY(registry.isCreated(&debugCommandBusProvider));
        QVERIFY(DebugCommandBus::current());
        QCOMPARE(app.debugOverlay()->bus(), DebugCommandBus::current());
        QVERIFY(DebugCommandBus::current()->commandNames().contains(QStringLiteral("tab")));
        // Innermost first: the page stack, the overlay, the backdrop.
        QCOMPARE(app.pageStack()->parentWidget(), app.debugOverlay());
        QCOMPARE(app.debugOverlay()->parentWidget(), app.backdrop());
    }

    // The nine chips read left to right, top to bottom, in this order.
    void chipsInReadingOrder()
    {
        WindowFixture f;
        f.open();
        QList<QAbstractButton *> chips;
        for (auto *b : f.panel()->findChildren<QAbstractButton *>()) {
            if (b->property("debugChip").toBool())
                chips.append(b);
        }
        std::sort(chips.begin(), chips.end(), [&f](QAbstractButton *a, QAbstractButton *b) {
            const QPoint pa = a->mapTo(f.panel(), QPoint(0, 0));
            const QPoint pb = b->mapTo(f.panel(), QPoint(0, 0));
            return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
        });
        QStringList shown;
        for (auto *c : chips) {
            QVERIFY(c->isVisible());
            QVERIFY(f.panel()->rect().contains(QRect(c->mapTo(f.panel(), QPoint(0, 0)), c->size())));
            shown.append(c->text());
        }
        QCOMPARE(shown, QStringList({"health", "workflow.smoke", "workflow.moving_pack", "tab", "moving.seed",
                                     "moving.list", "sync.status", "sync.easy_lan", "vault.stats"}));
    }

    void tabChipSwitchesToMoving()
    {
        WindowFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(f.app.get()));
        IntState &tabIndex = f.registry.read(shellTabIndexProvider);
        QCOMPARE(tabIndex.value(), 0);
        QVERIFY(!f.panel()->isVisible());
        f.toggle()->click();
        QVERIFY(f.panel()->isVisible());
        QCOMPARE(f.outputText(), QString());
        QCOMPARE(f.app->findChild<QPlainTextEdit *>(QStringLiteral("debugPanelOutput"))->placeholderText(),
                 QStringLiteral("Tap a command…"));

        QTest::mouseClick(f.chip(QStringLiteral("tab")), Qt::LeftButton);
        QTRY_VERIFY(!f.panel()->output().isEmpty());
        QCOMPARE(tabIndex.value(), 2);
        HomeShell *shell = f.app->homeShell();
        QCOMPARE(shell->shownIndex(), 2);
        QCOMPARE(shell->meta().id, QStringLiteral("moving"));
        QTRY_COMPARE(shell->contentPanel()->currentScreen(), shell->screen(2));
        QVERIFY(shell->screen(2)->isVisible());

        // The envelope, as JSON indented by two spaces, key order kept.
        const QString out = f.outputText();
        QCOMPARE(out, f.panel()->output());
        QVERIFY2(out.startsWith(QStringLiteral("{\n  \"ok\": true,\n  \"command\": \"tab\",\n  \"ts\": \"")),
                 qPrintable(out));
        QVERIFY2(out.endsWith(QStringLiteral(
                     "\",\n  \"index\": 2,\n  \"id\": \"moving\",\n  \"label\": \"Moving\"\n}")),
                 qPrintable(out));
        // What the bus logged is the chip's call.
        const auto last = f.bus().logEntries().at(0).as_object();
        QCOMPARE(str(last, "command"), QStringLiteral("tab"));
        QCOMPARE(QString::fromStdString(json::compact(last.at("args"))),
                 QStringLiteral("{\"id\":\"moving\"}"));
    }

    // Each chip runs its own command, "tab" alone with an argument; commands
    // the program does not have yet answer with the bus's own refusal.
    void everyChipRunsItsCommand_data()
    {
        QTest::addColumn<QString>("command");
        for (const QString &command : DebugPanel::chipCommands())
            QTest::newRow(qPrintable(command)) << command;
    }
    void everyChipRunsItsCommand()
    {
        QFETCH(QString, command);
        WindowFixture f;
        const bool known = f.bus().commandNames().contains(command);
        f.open();
        f.chip(command)->click();
        QTRY_VERIFY(!f.panel()->output().isEmpty());
        QTRY_COMPARE(enabledChips(f), 9);
        const auto env = parsedOutput(f.outputText());
        QVERIFY2(!env.empty(), qPrintable(f.outputText()));
        QCOMPARE(str(env, "command"), command);
        if (!known) {
            QCOMPARE(env.at("ok").as_bool(), false);
            QCOMPARE(str(env, "error"), QStringLiteral("unknown_command"));
        } else if (!command.startsWith(QLatin1String("sync."))) {
            // Sync answers depend on the network; the others succeed on a fresh vault.
            QVERIFY2(env.at("ok").as_bool(), qPrintable(f.outputText()));
        }
        // The text is exactly the indented form of the answer.
        QCOMPARE(f.outputText(), QString::fromStdString(json::indented(env)));
        const auto logged = f.bus().logEntries();
        // A workflow's inner calls are logged before it.
        if (!command.startsWith(QLatin1String("workflow.")))
            QCOMPARE(logged.size(), size_t(1));
        const auto last = logged.at(0).as_object();
        QCOMPARE(str(last, "command"), command);
        QCOMPARE(last.at("args").as_object().empty(), command != QLatin1String("tab"));
    }

    void chipsDisabledWhileACommandRuns()
    {
        WindowFixture f;
        f.open();
        auto promise = f.pendingCommand(QStringLiteral("workflow.smoke"));
        QVERIFY(f.chip(QStringLiteral("workflow.smoke"))->isEnabled());
        f.chip(QStringLiteral("workflow.smoke"))->click();
        QVERIFY(f.panel()->isRunning());
        QCOMPARE(enabledChips(f), 0);
        // Nothing else runs meanwhile, not even through the panel's own call.
        QVERIFY(!f.panel()->runChip(QStringLiteral("health")));
        // Anything the refused call had queued runs before this barrier.
        bool drained = false;
        QTimer::singleShot(0, [&] { drained = true; });
        QTRY_VERIFY(drained);
        QCOMPARE(enabledChips(f), 0);
        QCOMPARE(f.outputText(), QString());
        QVERIFY(f.bus().logEntries().empty());

        promise->addResult(boost::json::object{{"steps", boost::json::array{}}, {"passed", 0}});
        promise->finish();
        QTRY_COMPARE(enabledChips(f), 9);
        QVERIFY(!f.panel()->isRunning());
        const auto env = parsedOutput(f.outputText());
        QCOMPARE(str(env, "command"), QStringLiteral("workflow.smoke"));
        QVERIFY2(f.outputText().contains(QStringLiteral("\n  \"steps\": [],\n  \"passed\": 0\n}")),
                 qPrintable(f.outputText()));
    }

    void closingKeepsTheOutput()
    {
        WindowFixture f;
        f.open();
        QCOMPARE(f.toggle()->text(), QString(QChar(DebugPanelOverlay::kCloseIcon)));
        f.chip(QStringLiteral("vault.stats"))->click();
        QTRY_VERIFY(!f.panel()->output().isEmpty());
        const QString first = f.outputText();

        // An answer that arrives while the panel is closed is there when it opens.
        auto promise = f.pendingCommand(QStringLiteral("health"));
        f.chip(QStringLiteral("health"))->click();
        f.toggle()->click();
        QVERIFY(!f.overlay()->isOpen());
        QVERIFY(!f.panel()->isVisible());
        QCOMPARE(f.toggle()->text(), QString(QChar(DebugPanelOverlay::kDebugIcon)));
        promise->addResult(boost::json::object{{"late", true}});
        promise->finish();
        QTRY_VERIFY(!f.panel()->isRunning());
        f.toggle()->click();
        QVERIFY(f.panel()->isVisible());
        QVERIFY(f.outputText() != first);
        QCOMPARE(str(parsedOutput(f.outputText()), "command"), QStringLiteral("health"));
        QVERIFY(f.outputText().contains(QStringLiteral("\n  \"late\": true\n}")));
        // Closing and opening again changes nothing.
        f.toggle()->click();
        f.toggle()->click();
        QVERIFY(f.outputText().contains(QStringLiteral("\"late\": true")));
        QCOMPARE(enabledChips(f), 9);
    }

    void answerAfterTheWindowIsGone()
    {
        auto f = std::make_unique<WindowFixture>();
        f->open();
        auto promise = f->pendingCommand(QStringLiteral("moving.list"));
        f->chip(QStringLiteral("moving.list"))->click();
        f->app.reset();
        promise->addResult(boost::json::object{{"roots", boost::json::array{}}});
        promise->finish();
        QCoreApplication::processEvents();
        // The bus still logs the call; nobody shows it.
        QCOMPARE(str(f->bus().logEntries().at(0).as_object(), "command"), QStringLiteral("moving.list"));
    }

    // The button and the open panel sit in the bottom-right corner, above
    // whatever page is on top, and stay inside small windows.
    void placedAboveEveryPage_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("960x600") << QSize(960, 600);
        QTest::newRow("300x260") << QSize(300, 260);
    }
    void placedAboveEveryPage()
    {
        QFETCH(QSize, size);
        WindowFixture f(size);
        QVERIFY(QTest::qWaitForWindowExposed(f.app.get()));
        auto *page = new QLabel(QStringLiteral("pushed"));
        page->setAutoFillBackground(true);
        f.app->pushPage(page);
        f.open();
        QToolButton *button = f.toggle();
        const QRect b(button->mapTo(f.app.get(), QPoint(0, 0)), button->size());
        QCOMPARE(b.size(), QSize(DebugPanelOverlay::kButtonSize, DebugPanelOverlay::kButtonSize));
        QCOMPARE(b.right(), size.width() - 1 - DebugPanelOverlay::kEdge);
        QCOMPARE(b.bottom(), size.height() - 1 - DebugPanelOverlay::kEdge);
        QCOMPARE(f.app->childAt(b.center()), button);

        DebugPanel *panel = f.panel();
        const QRect p(panel->mapTo(f.app.get(), QPoint(0, 0)), panel->size());
        QVERIFY(f.app->rect().contains(p));
        QCOMPARE(p.right(), b.right());
        QCOMPARE(p.bottom(), b.top() - 1 - DebugPanelOverlay::kGap);
        if (size.height() >= 600) {
            QCOMPARE(p.size(), QSize(DebugPanel::kWidth, DebugPanel::kHeight));
            // A chip is reachable above the pushed page.
            QAbstractButton *chip = f.chip(QStringLiteral("health"));
            QCOMPARE(f.app->childAt(chip->mapTo(f.app.get(), chip->rect().center())), chip);
        }
        // Away from the corner the page gets the pointer.
        QCOMPARE(f.app->childAt(QPoint(4, 4)), page);
    }

    // A snack bar raises itself when shown; the button stays above it where
    // the two meet in a narrow window.
    void snackBarsStayBelow()
    {
        WindowFixture f(QSize(500, 600));
        QVERIFY(QTest::qWaitForWindowExposed(f.app.get()));
        f.app->showSnackBar(QStringLiteral("Caught up · 3 notes"), 5000);
        auto *bar = f.app->findChild<QLabel *>(QStringLiteral("snackBar"));
        QVERIFY(bar);
        QToolButton *button = f.toggle();
        const QRect b(button->mapTo(f.app.get(), QPoint(0, 0)), button->size());
        const QRect s(bar->mapTo(f.app.get(), QPoint(0, 0)), bar->size());
        QVERIFY(f.app->rect().contains(s));
        const QRect both = b.intersected(s);
        QVERIFY2(!both.isEmpty(), "the window is narrow enough for the two to meet");
        QCOMPARE(f.app->childAt(both.center()), button);
        // A new message again.
        f.app->showSnackBar(QStringLiteral("Caught up · 4 notes"), 5000);
        QCOMPARE(f.app->childAt(both.center()), button);
    }

    // Renders the open panel in both looks, for a person to look at. A tool,
    // not a check: it runs only when TALLOWICK_SCREENSHOTS names the directory
    // to write to.
    void screenshots_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("800x600") << QSize(800, 600);
    }
    void screenshots()
    {
        QFETCH(QSize, size);
        const QString dir = qEnvironmentVariable("TALLOWICK_SCREENSHOTS");
        if (dir.isEmpty())
            QSKIP("set TALLOWICK_SCREENSHOTS to a directory to write the panel's screenshots");
        QDir().mkpath(dir);
        WindowFixture f(size);
        QVERIFY(QTest::qWaitForWindowExposed(f.app.get()));
        f.open();
        f.chip(QStringLiteral("tab"))->click();
        QTRY_VERIFY(!f.panel()->output().isEmpty());
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        const auto shoot = [&](const QString &suffix) {
            const QString name = QStringLiteral("%1/debugpanel-%2-%3.png").arg(dir, tag, suffix);
            if (!f.app->grab().toImage().save(name))
                qWarning("screenshot not written: %s", qPrintable(name));
        };
        for (ThemeMode mode : {ThemeMode::Dark, ThemeMode::Light}) {
            f.app->setThemeMode(mode);
            QTRY_VERIFY(!f.app->isCrossFading());
            shoot(mode == ThemeMode::Dark ? QStringLiteral("dark") : QStringLiteral("light"));
        }
        f.toggle()->click();
        shoot(QStringLiteral("closed-light"));
        f.app->setThemeMode(ThemeMode::Dark);
        QTRY_VERIFY(!f.app->isCrossFading());
    }
};

QTEST_MAIN(TestDebugPanel)
#include "tst_debugpanel.moc"
