// What a running sprint's clock costs: process CPU time over 60 s of sprint
// time (the clock runs 4x, so each phase takes 15 s) with its page shown and
// with it hidden, beside the same process idling over the same time with the
// page shown and the sprint not running.

#include "database/noterepository.h"
#include "database/sprintrepository.h"
#include "database/tallowickdatabase.h"
#include "registry/serviceregistry.h"
#include "registry/storeproviders.h"
#include "registry/syncproviders.h"
#include "services/notepushtarget.h"
#include "services/settingsservice.h"
#include "shared/pagestack.h"
#include "sprints/sprintdetailscreen.h"
#include "sprints/sprintrunner.h"
#include "sprints/sprintslistscreen.h"
#include "sync/syncservice.h"
#include "theme/tallowickfonts.h"
#include "theme/tallowicktheme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <ctime>

using namespace tallowick;

namespace {

// The runner's clock is sped up by this factor, so a phase of kPhaseMs = 60 * 1000 / 4 = 15000 ms
// of real time covers 60 s of sprint time.
constexpr int kScale = 4;
constexpr int kSprintSeconds = 60;
constexpr int kPhaseMs = kSprintSeconds * 1000 / kScale;

// Drops every pushed note, so the note repository's writes go nowhere beyond the vault.
struct NullPush : NotePushTarget
{
    void pushNote(const Note &) override {}
};

// CPU time of the whole process, all threads, in milliseconds; for example tv_sec 2 and tv_nsec
// 500000000 give 2500.0.
double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

// Runs the event loop for one phase; the process CPU time it took.
double phase()
{
    // The reading is taken before the nested loop starts and after it quits, so only the CPU spent
    // while events run during the phase is counted.
    const double before = cpuMs();
    QEventLoop loop;
    QTimer::singleShot(kPhaseMs, &loop, &QEventLoop::quit);
    loop.exec();
    return cpuMs() - before;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TallowickFonts::loadAll();
    TallowickTheme::dark().apply(app);

    QTemporaryDir dir;
    auto db = TallowickDatabase::open(dir.path());
    auto settings = std::make_shared<SettingsService>(db->prefs());
    settings->init();
    settings->setSituationalMute(true);
    NullPush push;
    ServiceRegistry registry(*db);
    registry.override(settingsServiceProvider, settings);
    registry.override(syncServiceProvider, std::make_shared<SyncService>(*db));
    registry.override(noteRepositoryProvider, std::make_shared<NoteRepository>(*db, &push));

    auto note = std::make_shared<Note>(Note::create(QStringLiteral("Write the chapter"), QString()));
    registry.read(noteRepositoryProvider).upsert(note);
    SprintRepository &sprints = registry.read(sprintRepositoryProvider);
    SprintPtr sprint = sprints.create(QStringLiteral("Bench"));
    sprints.addItem(sprint->uuid, note->uuid, {3600, {}});

    PageStack stack;
    auto *list = new SprintsListScreen(registry);
    stack.addWidget(list);
    stack.resize(1280, 720);
    stack.show();
    // Opening the sprint from the list gives the detail page whose runner the phases below drive.
    SprintDetailScreen *page = list->openSprint(sprint);
    SprintRunner &runner = page->runner();
    QElapsedTimer real;
    real.start();
    const Timestamp origin = isotime::now();
    // Sprint time is the start instant plus real elapsed time times 4, so 1 s of wall time reads
    // as 4 s on the sprint's clock.
    runner.setClock([&real, origin] { return origin + std::chrono::milliseconds(real.elapsed() * kScale); });
    // The ticker's second is shortened to 250 ms of real time so that ticks keep pace with the
    // scaled clock.
    runner.setTickerSecondMs(1000 / kScale);
    int redraws = 0;
    // Every changed signal of the runner is counted as one redraw of the page.
    QObject::connect(&runner, &SprintRunner::changed, [&redraws] { ++redraws; });
    // Lets the shown page finish its pending events before the idle reference is measured.
    QCoreApplication::processEvents();

    // Idle reference: page shown, sprint not started.
    const double idle = phase();

    runner.startSprint();
    // The counter is zeroed after the start so the start's own changes are not counted as ticks.
    redraws = 0;
    const double shown = phase();
    const int shownTicks = redraws;

    // Hiding the whole stack measures what the clock costs with no visible page.
    stack.hide();
    redraws = 0;
    const double hidden = phase();
    const int hiddenTicks = redraws;
    const bool stillRunning = sprint->isRunning;

    // When the idle reading is zero the ratio prints as 0.0 instead of dividing by zero.
    auto line = [&](const char *name, double value, int ticks) {
        std::printf(
            "%s %.1f ms (n=%d s of sprint time at %dx, %d redraws, idle reference %.1f ms, ratio %.2fx)\n",
            name, value, kSprintSeconds, kScale, ticks, idle, idle > 0 ? value / idle : 0.0);
    };
    line("sprint_clock_cpu_shown", shown, shownTicks);
    line("sprint_clock_cpu_hidden", hidden, hiddenTicks);
    std::printf(
        "sprint_clock_running_after_hidden %d bool (n=1, the record keeps running by the wall clock)\n",
        stillRunning ? 1 : 0);
    std::fflush(stdout);
    registry.dispose();
    return 0;
}
