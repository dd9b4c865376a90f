// Opening a sticky window: from the controller's call to the child's first
// shown frame, beside a bare start of the same program with --version; and
// one idle sticky process's resident memory and CPU time over a quiet spell.

#include "database/noterepository.h"
#include "database/tallowickdatabase.h"
#include "multiwindow/processwindowfacility.h"
#include "stickies/osmultiwindowstickybridge.h"
#include "stickies/stickycontroller.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

using namespace tallowick;

namespace {

// Nine rounds, so the median at index 9 / 2 = 4 is the true middle value.
constexpr int kRounds = 9;

// The vector is taken by value, so sorting leaves the caller's samples in their recorded order.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs the loop until `done` or the timeout; false on timeout.
template<class Signal, class Sender>
bool waitFor(Sender *sender, Signal signal, int timeoutMs)
{
    // Both connections use the loop as context, so they end with this function; whichever of the
    // signal or the timeout comes first quits the loop, and only the signal sets fired.
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool fired = false;
    QObject::connect(sender, signal, &loop, [&] {
        fired = true;
        loop.quit();
    });
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    loop.exec();
    return fired;
}

void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Reads the VmRSS line, whose value is in KiB: "VmRSS:    12345 kB" loses its first six
// characters, is trimmed to "12345 kB", and its first word gives 12345. Returns -1 when the file
// cannot be opened or has no such line.
qint64 rssKiB(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

qint64 cpuTicks(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray s = f.readAll();
    // The command name in parentheses may itself hold spaces, so splitting starts two characters
    // past the last ')'; the first item left is field 3, which puts field 14 at index 11 and field
    // 15 at index 12.
    const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
    // utime and stime are fields 14 and 15 of the whole line.
    return fields.value(11).toLongLong() + fields.value(12).toLongLong();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Keeps a platform the caller chose and otherwise sets offscreen; it is set in this process's
    // environment, which the child processes started later inherit.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // The program under test sits one directory above the bench binary.
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../tallowick");
    QTemporaryDir dir;
    auto db = TallowickDatabase::open(dir.path());
    NoteRepository notes(*db);
    auto note = std::make_shared<Note>(
        Note::create(QStringLiteral("Groceries"), QStringLiteral("milk\neggs\nbread")));
    notes.upsert(note);

    std::vector<double> bare;
    for (int i = 0; i < kRounds; ++i) {
        QProcess p;
        QElapsedTimer t;
        t.start();
        // Each bare start waits up to 30 s for the child to exit and is timed whether or not it
        // finished.
        p.start(program, {QStringLiteral("--version")});
        p.waitForFinished(30000);
        bare.push_back(double(t.nsecsElapsed()) / 1e6);
    }

    // The facility is handed the same directory the database above was opened in.
    ProcessWindowFacility facility(program, dir.path());
    StickyController controller(createStickyWindowBridge(facility));
    std::vector<double> open;
    qint64 idleRss = -1;
    qint64 idleTicks = -1;
    for (int i = 0; i < kRounds; ++i) {
        QElapsedTimer t;
        t.start();
        controller.open(note);
        if (!waitFor(&facility, &MultiWindowFacility::windowShown, 30000)) {
            std::fprintf(stderr, "sticky window did not show\n");
            return 1;
        }
        open.push_back(double(t.nsecsElapsed()) / 1e6);
        // Idle memory and CPU are measured once, on the last round's child, while its window is
        // still open.
        if (i == kRounds - 1) {
            // Window ids count from 1, one per round.
            const qint64 child = facility.processId(kRounds);
            pause(1500); // let the child settle before looking at it idle
            const qint64 before = cpuTicks(child);
            pause(3000);
            // The difference is in clock ticks; the tick rate from sysconf is printed beside it to
            // convert to seconds.
            idleTicks = cpuTicks(child) - before;
            idleRss = rssKiB(child);
        }
        // Waiting for the window to go before the next round means each open starts with no sticky
        // window left.
        controller.close(note->uuid);
        waitFor(&facility, &MultiWindowFacility::windowGone, 30000);
    }
    const double openMs = median(open);
    const double bareMs = median(bare);
    std::printf(
        "sticky_open_to_first_frame %.1f ms (n=%d, median; bare start of the same binary with --version "
        "%.1f ms; ratio %.2f)\n",
        openMs, kRounds, bareMs, openMs / bareMs);
    // KiB divided by 1024 gives MB; a failed read of -1 prints as about -0.0.
    std::printf("sticky_idle_rss %.1f MB (n=1, one idle sticky process, VmRSS)\n", double(idleRss) / 1024.0);
    std::printf("sticky_idle_cpu %lld ticks (n=1, over 3 s idle, %ld ticks/s)\n",
                static_cast<long long>(idleTicks), sysconf(_SC_CLK_TCK));
    return 0;
}
