// The program entry: a sticky window instance, the main window, or the
// headless vault node, chosen by the command line.

#include "app/launchoptions.h"
#include "app/tallowickapp.h"
#include "app/terminationwatcher.h"
#include "database/tallowickdatabase.h"
#include "registry/identityproviders.h"
#include "registry/serviceregistry.h"
#include "registry/storeproviders.h"
#include "services/settingsservice.h"
#include "services/identityservice.h"
#include "shared/placeholderwindow.h"
#include "theme/tallowickfonts.h"
#include "util/json.h"

#include <QApplication>
#include <QCoreApplication>
#include <QStandardPaths>

#include <cstdio>
#include <memory>

using namespace tallowick;

namespace {

void configureApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("tallowick"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TALLOWICK_VERSION));
}

QString platformDataLocation()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

// Opens the vault or ends the process with one line naming the reason. The
// store file is never replaced or repaired here.
std::unique_ptr<TallowickDatabase> openVaultOrExit(const LaunchOptions &options)
{
    const QString dataDir = options.resolveDataDir(platformDataLocation());
    try {
        return TallowickDatabase::open(dataDir);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Tallowick: cannot open vault at %s: %s\n", qUtf8Printable(dataDir), e.what());
        std::exit(1);
    }
}

// The device settings exist and are initialised before the registry is
// built, so no entry ever reads them half-made. A start that cannot
// initialise them ends with one line naming the reason.
std::shared_ptr<SettingsService> initSettingsOrExit(TallowickDatabase &database)
{
    try {
        auto settings = std::make_shared<SettingsService>(database.prefs());
        settings->init();
        return settings;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Tallowick: cannot initialise settings: %s\n", e.what());
        std::exit(1);
    }
}

// The device identity is read before the first window. A stored identity that
// does not decode stops the start with one line: replacing it would silently
// make this a different device, outside its vault. The stored text is kept.
void installIdentityOrExit(ServiceRegistry &registry)
{
    PrefsStore &prefs = registry.database().prefs();
    try {
        // The name only names a device identity created now.
        const std::optional<QString> stored = prefs.getText(QStringLiteral("device_name"));
        const QString deviceName = !stored || *stored == QLatin1String("Tallowick Device")
                                       ? QStringLiteral("Tallowick Desktop")
                                       : *stored;
        auto identity = std::make_shared<IdentityService>(prefs);
        identity->init(deviceName, QStringLiteral("desktop"));
        registry.override(identityServiceProvider, std::move(identity));
    } catch (const StoredIdentityError &e) {
        std::fprintf(stderr, "Tallowick: cannot read the stored identity \"%s\": %s\n",
                     qUtf8Printable(e.key()), e.reason().c_str());
        std::exit(1);
    } catch (const StoreError &e) {
        std::fprintf(stderr, "Tallowick: cannot read the device identity settings: %s\n", e.what());
        std::exit(1);
    }
}

int runStickyWindow(int argc, char **argv, const QString &argumentsText)
{
    QApplication app(argc, argv);
    configureApplication();
    TallowickFonts::loadAll();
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
    auto database = openVaultOrExit(options);
    auto settings = initSettingsOrExit(*database);
    TallowickFonts::loadAll();
    ServiceRegistry registry(*database);
    registry.override(settingsServiceProvider, settings);
    installIdentityOrExit(registry);
    int rc = 0;
    {
        // The root goes before the registry: its views hold registry objects.
        TallowickApp root(registry);
        root.setThemeMode(settings->themeMode());
        QObject::connect(settings.get(), &SettingsService::themeModeChanged, &root,
                         [&root, settings] { root.setThemeMode(settings->themeMode()); });
        root.resize(1280, 800);
        root.show();
        rc = app.exec();
    }
    registry.dispose();
    return rc;
}

int runHeadless(int argc, char **argv, const LaunchOptions &options)
{
    QCoreApplication app(argc, argv);
    configureApplication();
    auto database = openVaultOrExit(options);
    auto settings = initSettingsOrExit(*database);
    ServiceRegistry registry(*database);
    registry.override(settingsServiceProvider, settings);
    installIdentityOrExit(registry);
    TerminationWatcher watcher;
    QObject::connect(&watcher, &TerminationWatcher::terminationRequested, &app,
                     [] { QCoreApplication::quit(); });
    std::fprintf(stdout, "Tallowick: headless node running, vault %s\n",
                 qUtf8Printable(database->prefs().path()));
    std::fflush(stdout);
    const int rc = app.exec();
    registry.dispose();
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
