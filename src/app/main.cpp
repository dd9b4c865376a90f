// The program entry: a sticky window instance, the main window, or the
// headless vault node, chosen by the command line.

#include "app/backgroundservices.h"
#include "app/launchoptions.h"
#include "app/startuperror.h"
#include "app/tallowickapp.h"
#include "app/terminationwatcher.h"
#include "app/vaultsession.h"
#include "audio/mediaaudioplayer.h"
#include "database/tallowickdatabase.h"
#include "registry/audioproviders.h"
#include "services/settingsservice.h"
#include "shared/placeholderwindow.h"
#include "theme/tallowickfonts.h"
#include "util/json.h"

#include <QApplication>
#include <QCoreApplication>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace tallowick;

namespace {

void configureApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("tallowick"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TALLOWICK_VERSION));
}

// Opens the vault and the device services, or ends the process with the one
// line naming what failed. Nothing stored is replaced or repaired here.
std::unique_ptr<VaultSession> openSessionOrExit(const LaunchOptions &options)
{
    const QString dataDir =
        options.resolveDataDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    try {
        return VaultSession::open(dataDir);
    } catch (const StartupError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        std::exit(1);
    }
}

int runStickyWindow(int argc, char **argv, const QString &argumentsText)
{
    QApplication app(argc, argv);
    configureApplication();
    QString uuid;
    if (auto parsed = json::parse(argumentsText.toStdString()); parsed && parsed->is_object()) {
        if (const auto *u = parsed->get_object().if_contains("uuid"); u && u->is_string())
            uuid = json::toQString(u->get_string());
    }
    PlaceholderWindow window(QStringLiteral("Sticky"),
                             uuid.isEmpty() ? QStringLiteral("No note was named for this sticky.")
                                            : QStringLiteral("Note %1").arg(uuid));
    window.setWindowTitle(QStringLiteral("Sticky"));
    window.resize(320, 280);
    window.show();
    return app.exec();
}

int runMainWindow(int argc, char **argv, const LaunchOptions &options)
{
    QApplication app(argc, argv);
    configureApplication();
    auto session = openSessionOrExit(options);
    // The window plays sounds; the headless node keeps the silent default.
    session->registry().override(audioPlayerFactoryProvider,
                                 std::make_shared<AudioPlayerFactory>([]() -> std::unique_ptr<AudioPlayer> {
                                     return std::make_unique<MediaAudioPlayer>();
                                 }));
    TallowickFonts::loadAll();
    int rc = 0;
    {
        // The root and the background machinery go before the session: they
        // hold objects of its registry.
        TallowickApp::Options rootOptions;
        rootOptions.appScreens = true;
        TallowickApp root(session->registry(), rootOptions);
        auto settings = session->settingsShared();
        root.setThemeMode(settings->themeMode());
        QObject::connect(settings.get(), &SettingsService::themeModeChanged, &root,
                         [&root, settings] { root.setThemeMode(settings->themeMode()); });
        BackgroundServices background(session->registry());
        QObject::connect(&background, &BackgroundServices::catchUpReported, &root,
                         [&root](const QString &message) { root.showSnackBar(message, 3000); });
        QObject::connect(&background, &BackgroundServices::startFailed, &root, [](const QString &error) {
            std::fprintf(stderr, "Tallowick: background start stopped: %s\n", qUtf8Printable(error));
        });
        root.resize(1280, 800);
        root.show();
        // After the first frame.
        QTimer::singleShot(0, &background, [&background] { background.start(); });
        rc = app.exec();
        background.stop();
    }
    session.reset();
    return rc;
}

int runHeadless(int argc, char **argv, const LaunchOptions &options)
{
    QCoreApplication app(argc, argv);
    configureApplication();
    auto session = openSessionOrExit(options);
    int rc = 0;
    {
        BackgroundServices background(session->registry());
        TerminationWatcher watcher;
        QObject::connect(&watcher, &TerminationWatcher::terminationRequested, &app, [&background] {
            background.stop();
            QCoreApplication::quit();
        });
        QObject::connect(&background, &BackgroundServices::startFailed, &app, [](const QString &error) {
            std::fprintf(stderr, "Tallowick: background start stopped: %s\n", qUtf8Printable(error));
        });
        QObject::connect(&background, &BackgroundServices::catchUpReported, &app, [](const QString &message) {
            std::fprintf(stdout, "Tallowick: %s\n", qUtf8Printable(message));
            std::fflush(stdout);
        });
        std::fprintf(stdout, "Tallowick: headless node running, vault %s\n",
                     qUtf8Printable(session->database().prefs().path()));
        std::fflush(stdout);
        QTimer::singleShot(0, &background, [&background] { background.start(); });
        rc = app.exec();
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
    const LaunchOptions options = LaunchOptions::parse(arguments);

    switch (options.mode) {
    case LaunchOptions::Mode::StickyWindow:
        return runStickyWindow(argc, argv, options.stickyArguments);
    case LaunchOptions::Mode::Help:
        std::fputs(qUtf8Printable(LaunchOptions::usage()), stdout);
        return 0;
    case LaunchOptions::Mode::Version:
        std::puts(TALLOWICK_VERSION);
        return 0;
    case LaunchOptions::Mode::Error:
        std::fprintf(stderr, "Tallowick: %s\n%s", qUtf8Printable(options.error),
                     qUtf8Printable(LaunchOptions::usage()));
        return 2;
    case LaunchOptions::Mode::Headless:
        return runHeadless(argc, argv, options);
    case LaunchOptions::Mode::MainWindow:
        break;
    }
    return runMainWindow(argc, argv, options);
}
