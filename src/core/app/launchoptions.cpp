/*
 * Turns the command-line arguments into a LaunchOptions value, then picks the data directory from
 * that value, the environment or a platform default.
 */
#include "launchoptions.h"

#include <QtGlobal>

namespace tallowick {

LaunchOptions LaunchOptions::parse(const QStringList &arguments)
{
    LaunchOptions o;
    if (!arguments.isEmpty() && arguments.first() == QLatin1String("multi_window")) {
        o.mode = Mode::StickyWindow;
        // Example: ["multi_window", "7", "{}", "--data-dir", "/v"] gives StickyWindow, arguments
        // text "{}" and dataDir "/v"; with only two arguments the text defaults to "{}".
        o.stickyArguments = arguments.size() >= 3 ? arguments.at(2) : QStringLiteral("{}");
        // The window id and the arguments text keep their places; a data
        // directory may follow them.
        for (qsizetype i = 3; i + 1 < arguments.size(); ++i) {
            // When --data-dir appears more than once, the last pair wins; a trailing --data-dir
            // with no value is skipped here, not reported as an error.
            if (arguments.at(i) == QLatin1String("--data-dir"))
                o.dataDir = arguments.at(i + 1);
        }
        return o;
    }
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        // Help and version end parsing at once, so "--headless --help" gives Help and nothing
        // after it is checked.
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            o.mode = Mode::Help;
            return o;
        }
        if (a == QLatin1String("--version")) {
            o.mode = Mode::Version;
            return o;
        }
        if (a == QLatin1String("--headless")) {
            o.mode = Mode::Headless;
        } else if (a == QLatin1String("--data-dir")) {
            // Outside sticky mode, a --data-dir with no following argument is the only parse
            // error.
            if (i + 1 >= arguments.size()) {
                o.mode = Mode::Error;
                o.error = QStringLiteral("--data-dir needs a directory");
                return o;
            }
            o.dataDir = arguments.at(++i);
        } else if (a.startsWith(QLatin1String("--data-dir="))) {
            // "--data-dir=" with nothing after it sets an empty directory, which resolveDataDir
            // treats as not given.
            o.dataDir = a.mid(int(qstrlen("--data-dir=")));
        }
        // Anything else (a file name, a platform flag) is left to the toolkit.
    }
    return o;
}

QString LaunchOptions::resolveDataDir(const QString &platformLocation) const
{
    if (dataDir && !dataDir->isEmpty())
        return *dataDir;
    // The command line outranks TALLOWICK_DATA_DIR, and an empty variable counts as unset.
    const QString env = qEnvironmentVariable("TALLOWICK_DATA_DIR");
    if (!env.isEmpty())
        return env;
    return platformLocation;
}

QString LaunchOptions::usage()
{
    return QStringLiteral(
        "Usage: tallowick [options]\n"
        "\n"
        "Tallowick, a local-first personal vault.\n"
        "\n"
        "Options:\n"
        "  --data-dir DIR   keep the vault in DIR (default: $TALLOWICK_DATA_DIR, else the\n"
        "                   platform's application data folder)\n"
        "  --headless       run the vault node without any window\n"
        "  --version        print the version and exit\n"
        "  --help           print this help and exit\n"
        "\n"
        "Environment:\n"
        "  TALLOWICK_DATA_DIR         the data directory when --data-dir is not given\n"
        "  TALLOWICK_API_TOKEN        a token every programmer API request must carry\n"
        "  TALLOWICK_API_LAN          1: the programmer API listens on every IPv4 address (needs the token)\n"
        "  TALLOWICK_ADVERTISE_HOST   the address announced to other devices (also TALLOWICK_LAN_HOST)\n");
}

} // namespace tallowick
