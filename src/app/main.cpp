// The program entry: a sticky window instance, the main window, or the
// headless vault node, chosen by the command line.

#include "app/backgroundservices.h"
#include "app/instanceguard.h"
#include "app/launchoptions.h"
#include "app/startuperror.h"
#include "app/tallowickapp.h"
#include "app/terminationwatcher.h"
#include "app/traycontroller.h"
#include "app/vaultsession.h"
#include "audio/mediaaudioplayer.h"
#include "database/tallowickdatabase.h"
#include "multiwindow/processwindowfacility.h"
#include "registry/audioproviders.h"
#include "registry/routineproviders.h"
#include "registry/stickyproviders.h"
#include "routines/routineengine.h"
#include "services/settingsservice.h"
#include "stickies/stickycontroller.h"
#include "stickies/stickysubwindowapp.h"
#include "theme/tallowickfonts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace tallowick;

namespace {

void configureApplication()
{
    // Called right after each application object is built, in every mode that builds one.
    QCoreApplication::setApplicationName(QStringLiteral("tallowick"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TALLOWICK_VERSION));
}

// Opens the vault and the device services, or ends the process with the one
// line naming what failed. Nothing stored is replaced or repaired here.
QString dataDirFor(const LaunchOptions &options)
{
    // The platform's writable app-data location is handed to resolveDataDir; the same options
    // always resolve to the same directory within one run.
    return options.resolveDataDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

// Only StartupError is caught: its message goes to stderr and the process exits with status 1.
// Callers therefore never receive a null session from here.
std::unique_ptr<VaultSession> openSessionOrExit(const LaunchOptions &options)
{
    const QString dataDir = dataDirFor(options);
    try {
        return VaultSession::open(dataDir);
    } catch (const StartupError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        std::exit(1);
    }
}

int runStickyWindow(int argc, char **argv, const LaunchOptions &options)
{
    // Sticky mode builds its own QApplication and hands over entirely. No instance guard or vault
    // session is opened on this path.
    QApplication app(argc, argv);
    configureApplication();
    return StickySubwindowApp::bootstrapAndRun(options.stickyArguments, dataDirFor(options));
}

int runMainWindow(int argc, char **argv, const LaunchOptions &options)
{
    QApplication app(argc, argv);
    configureApplication();
    QGuiApplication::setDesktopFileName(QStringLiteral("tallowick"));
    // The guard is claimed before the vault opens, so a second start on the same directory returns
    // without touching the vault.
    InstanceGuard guard(dataDirFor(options));
    // First and Unguarded continue. RaisedOther and OtherSilent both end with status 0, one on
    // stdout and one on stderr.
    switch (guard.claim()) {
    case InstanceGuard::Outcome::First:
    case InstanceGuard::Outcome::Unguarded:
        break;
    case InstanceGuard::Outcome::RaisedOther:
        std::fprintf(stdout, "Tallowick: a main window is already open on this data directory; raised it\n");
        return 0;
    case InstanceGuard::Outcome::OtherSilent:
        std::fprintf(stderr, "Tallowick: a main window is already open on this data directory and did not "
                             "answer; not starting a second one\n");
        return 0;
    }
    // Both registry overrides below come before the root window is built from the registry.
    auto session = openSessionOrExit(options);
    // Sticky windows are this program again, on the same data directory.
    session->registry().override(multiWindowFacilityProvider,
                                 std::shared_ptr<MultiWindowFacility>(std::make_shared<ProcessWindowFacility>(
                                     QCoreApplication::applicationFilePath(), dataDirFor(options))));
    // The window plays sounds; the headless node keeps the silent default.
    session->registry().override(audioPlayerFactoryProvider,
                                 std::make_shared<AudioPlayerFactory>([]() -> std::unique_ptr<AudioPlayer> {
                                     return std::make_unique<MediaAudioPlayer>();
                                 }));
    // Fonts are loaded before any view is created.
    TallowickFonts::loadAll();
    int rc = 0;
    {
        // The root and the background machinery go before the session: they
        // hold objects of its registry.
        auto settings = session->settingsShared();
        TallowickApp::Options rootOptions;
        rootOptions.appScreens = true;
        // Views are made in the chosen theme, not restyled into it.
        rootOptions.themeMode = settings->themeMode();
        TallowickApp root(session->registry(), rootOptions);
        // The lambda captures the settings pointer by value, keeping the service alive for as long
        // as the connection exists.
        QObject::connect(settings.get(), &SettingsService::themeModeChanged, &root,
                         [&root, settings] { root.setThemeMode(settings->themeMode()); });
        BackgroundServices background(session->registry());
        QObject::connect(&background, &BackgroundServices::catchUpReported, &root,
                         [&root](const QString &message) { root.showSnackBar(message, 3000); });
        QObject::connect(&background, &BackgroundServices::startFailed, &root, [](const QString &error) {
            std::fprintf(stderr, "Tallowick: background start stopped: %s\n", qUtf8Printable(error));
        });
        TrayController::Actions trayActions;
        trayActions.newNote = [&root] { root.composeNote(); };
        trayActions.quit = [] { QCoreApplication::quit(); };
        // The tray is told whether a system tray exists, so the same code path runs with or
        // without one.
        TrayController tray(root, session->database().prefs(), std::move(trayActions),
                            QSystemTrayIcon::isSystemTrayAvailable());
        QObject::connect(&guard, &InstanceGuard::raiseRequested, &tray, [&tray] {
            tray.showWindow();
            std::fprintf(stdout, "Tallowick: raised by another start\n");
            std::fflush(stdout);
        });
        root.resize(1280, 800);
        root.show();
        // After the first frame: routines first (their fire action opens
        // stickies), then the rest of the background machinery.
        RoutineEngine *routines = nullptr;
        // A zero-delay single shot runs once the event loop is spinning, after the first frame.
        // routines is captured by reference so the code after exec can stop it. background.start
        // runs even when starting routines throws.
        QTimer::singleShot(0, &background, [&background, &routines, &session] {
            ServiceRegistry &registry = session->registry();
            try {
                routines = &registry.read(routineEngineProvider);
                StickyController &stickies = registry.read(stickyControllerProvider);
                routines->setOnFire(
                    [&stickies](const QString &noteUuid, const std::optional<QString> &presetId) {
                        stickies.handleRoutineFire(noteUuid, presetId);
                    });
                routines->start();
            } catch (const std::exception &e) {
                std::fprintf(stderr, "Tallowick: routines not started: %s\n", e.what());
            }
            background.start();
        });
        // When the loop ends, routines stop before the background machinery. Both happen inside
        // this block, before root and tray are destroyed.
        rc = app.exec();
        if (routines)
            routines->stop();
        background.stop();
    }
    // The session is released only after every object holding its registry's services has gone.
    session.reset();
    return rc;
}

int runHeadless(int argc, char **argv, const LaunchOptions &options)
{
    // Headless mode takes no instance guard and builds no window; it needs only a core
    // application.
    QCoreApplication app(argc, argv);
    configureApplication();
    auto session = openSessionOrExit(options);
    int rc = 0;
    {
        BackgroundServices background(session->registry());
        TerminationWatcher watcher;
        // On termination the background is stopped before the loop is asked to quit.
        QObject::connect(&watcher, &TerminationWatcher::terminationRequested, &app, [&background] {
            background.stop();
            QCoreApplication::quit();
        });
        // A node without its programmer API or sync host is not doing its
        // job: it stops with an error so a service manager can restart it.
        QObject::connect(
            &background, &BackgroundServices::startFailed, &app, [&background](const QString &error) {
                std::fprintf(stderr, "Tallowick: background start stopped: %s\n", qUtf8Printable(error));
                background.stop();
                QCoreApplication::exit(1);
            });
        QObject::connect(&background, &BackgroundServices::catchUpReported, &app, [](const QString &message) {
            std::fprintf(stdout, "Tallowick: %s\n", qUtf8Printable(message));
            std::fflush(stdout);
        });
        std::fprintf(stdout, "Tallowick: headless node running, vault %s\n",
                     qUtf8Printable(session->database().prefs().path()));
        std::fflush(stdout);
        // Started from the event loop, so startFailed and catchUpReported reach the connections
        // made above.
        QTimer::singleShot(0, &background, [&background] { background.start(); });
        rc = app.exec();
        // The background is stopped once the loop ends, on every exit path, before the session is
        // released.
        background.stop();
    }
    session.reset();
    return rc;
}

} // namespace

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // The program name is skipped; only argv[1..] is parsed.
    const LaunchOptions options = LaunchOptions::parse(arguments);

    switch (options.mode) {
    case LaunchOptions::Mode::StickyWindow:
        return runStickyWindow(argc, argv, options);
    case LaunchOptions::Mode::Help:
        std::fputs(qUtf8Printable(LaunchOptions::usage()), stdout);
        return 0;
    case LaunchOptions::Mode::Version:
        std::puts(TALLOWICK_VERSION);
        return 0;
    case LaunchOptions::Mode::Error:
        std::fprintf(stderr, "Tallowick: %s\n%s", qUtf8Printable(options.error),
                     qUtf8Printable(LaunchOptions::usage()));
        // Status 2 marks a bad command line, apart from the 1 used when the vault fails to open.
        return 2;
    case LaunchOptions::Mode::Headless:
        return runHeadless(argc, argv, options);
    case LaunchOptions::Mode::MainWindow:
        break;
    }
    // Only MainWindow leaves the switch, so the window path is the default.
    return runMainWindow(argc, argv, options);
}
