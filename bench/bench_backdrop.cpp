// The main window at rest: the real `tallowick` binary, 1280 by 800, left
// alone for 20 s on the Notes tab. Prints its CPU time (share of one core)
// and resident memory in the dark theme, where the backdrop loop plays, beside
// the light theme, where only the paper colour is drawn, measured in the same
// run on the same machine.

#include "store/prefsstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

using namespace tallowick;

namespace {

// Gives the program time to start and settle before its CPU counter is first read, so startup work
// is excluded.
constexpr int kWarmUpMs = 5000;
constexpr int kMeasureMs = 20000;
// Memory is read every 500 ms, so a full 20 s window yields about 40 samples.
constexpr int kSampleMs = 500;

struct Sample
{
    double cpuSeconds = 0;
    double meanRssMb = 0;
    double peakRssMb = 0;
    int samples = 0;
    // Set false when the program fails to start, exits during the measurement, or a CPU reading
    // fails.
    bool alive = true;
};

// utime + stime of a process, in seconds (all its threads).
double cpuSeconds(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    // Returns -1 when the stat file cannot be opened, for example once the process has exited.
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = f.readAll();
    // The command name may hold blanks; the fields after it are fixed.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const double ticks = double(sysconf(_SC_CLK_TCK));
    // After ") " the first field is the process state, so indexes 11 and 12 are utime and stime,
    // counted in clock ticks: 250 + 50 ticks at 100 ticks per second gives 3.0 s.
    return (fields[11].toDouble() + fields[12].toDouble()) / ticks;
}

double rssMb(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    // Also returns -1 when the file has no VmRSS line.
    return -1;
}

void waitMs(int ms)
{
    // Runs a local event loop for ms milliseconds instead of sleeping, so events in this process,
    // including QProcess's, keep being handled.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

Sample measure(const QString &binary, const QString &themeMode)
{
    Sample result;
    QTemporaryDir dir;
    {
        // Scoped so that this store is destroyed before the child starts and reads the same file
        // through --data-dir.
        PrefsStore prefs(QDir(dir.path()).filePath(QString::fromLatin1(PrefsStore::kFileName)));
        prefs.setText(QStringLiteral("theme_mode"), themeMode);
    }
    QProcess app;
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The program's stdout is discarded; its stderr goes to this process's stderr.
    app.setStandardOutputFile(QProcess::nullDevice());
    app.start(binary, {QStringLiteral("--data-dir"), dir.path()});
    // If the program does not start, returns at once with alive false and every figure 0.
    if (!app.waitForStarted(10000)) {
        result.alive = false;
        return result;
    }
    const qint64 pid = app.processId();
    waitMs(kWarmUpMs);
    const double before = cpuSeconds(pid);
    QElapsedTimer clock;
    clock.start();
    double rssSum = 0;
    // Ends when the window is over, when the program exits, or when its status file can no longer
    // be read.
    while (clock.elapsed() < kMeasureMs && app.state() == QProcess::Running) {
        waitMs(kSampleMs);
        const double rss = rssMb(pid);
        if (rss < 0)
            break;
        rssSum += rss;
        result.peakRssMb = qMax(result.peakRssMb, rss);
        ++result.samples;
    }
    const double after = cpuSeconds(pid);
    const double wall = clock.elapsed() / 1000.0;
    result.alive = app.state() == QProcess::Running && before >= 0 && after >= 0;
    // Divides by the measured wall time rather than kMeasureMs, since the loop can stop early or
    // run past the window on its last sample.
    result.cpuSeconds = (after - before) / wall;
    result.meanRssMb = result.samples ? rssSum / result.samples : 0;
    // Asks the program to quit, and kills it if it has not ended within 5 s.
    app.terminate();
    if (!app.waitForFinished(5000)) {
        app.kill();
        app.waitForFinished(5000);
    }
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // By default the program is looked for one directory above this benchmark's own; a first
    // argument replaces that path.
    QString binary = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../tallowick"));
    if (argc > 1)
        binary = QString::fromLocal8Bit(argv[1]);
    if (!QFile::exists(binary)) {
        std::fprintf(stderr, "bench_backdrop: no program at %s\n", qPrintable(binary));
        return 1;
    }
    // Dark runs first and light second, each in its own temporary data directory.
    const Sample dark = measure(binary, QStringLiteral("dark"));
    const Sample light = measure(binary, QStringLiteral("light"));
    if (!dark.alive || !light.alive) {
        std::fprintf(stderr, "bench_backdrop: the window ended before the measurement did\n");
        return 1;
    }
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("default"));
    // Multiplying by 100 gives percent, and the difference is in percentage points: 3.10 and 0.90
    // give 2.20.
    std::printf("window_idle_cpu_dark %.2f %% of one core (n=%d s, 1280x800, platform %s; light %.2f %%, "
                "difference %.2f points)\n",
                dark.cpuSeconds * 100, kMeasureMs / 1000, qPrintable(platform), light.cpuSeconds * 100,
                (dark.cpuSeconds - light.cpuSeconds) * 100);
    std::printf("window_idle_rss_dark %.1f MB (n=%d samples, peak %.1f MB; light mean %.1f MB peak %.1f MB, "
                "ratio %.2fx)\n",
                dark.meanRssMb, dark.samples, dark.peakRssMb, light.meanRssMb, light.peakRssMb,
                light.meanRssMb > 0 ? dark.meanRssMb / light.meanRssMb : 0.0);
    std::fflush(stdout);
    return 0;
}
