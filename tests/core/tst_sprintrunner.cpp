/*
 * Tests a runner that drives a stored sprint through start, pause, resume, stop and per-item
 * auto-advance, checking both its countdown and the record as reloaded from the vault file.
 * RunnerFixture builds the vault, settings, an audio service over a fake player, a recording push
 * and a repository, then a runner reading an injected clock. The fake player and the push write
 * into one shared log, so tests check the order: file played, sound announced, state pushed with
 * its index. restart() tears everything down and rebuilds it from the file, so assertions after it
 * see only what was persisted.
 */
#include "database/sprintrepository.h"
#include "fakeaudioplayer.h"
#include "recordingsprintpush.h"
#include "services/audioservice.h"
#include "services/settingsservice.h"
#include "sprints/sprintrunner.h"
#include "vaultfixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace tallowick;
using namespace std::chrono_literals;

namespace {

Timestamp at(const char *iso)
{
    // Unwraps the parse result directly; every caller passes a fixed ISO literal.
    return *isotime::parse(iso);
}

// Start of every fixture clock; instants in assertions are offsets from it, e.g. 10:01:00Z is kT0
// + 60s.
const Timestamp kT0 = at("2026-12-16T10:00:00Z");

// A vault with one sprint of the given item durations, and what a runner
// needs around it: sounds and pushes recorded into one log, a settable clock.
struct RunnerFixture
{
    VaultFixture vault;
    std::unique_ptr<SettingsService> settings;
    // Not owning: the audio service owns the player after the move, and this pointer stays usable
    // only while audio lives.
    FakeAudioPlayer *player = nullptr;
    std::unique_ptr<AudioService> audio;
    QStringList log;
    // Declared after log on purpose: members are built in declaration order, so log exists before
    // the push binds to it.
    RecordingSprintPush push{log};
    std::unique_ptr<SprintRepository> repo;
    SprintPtr sprint;
    // Read by the runner through a lambda capturing this, so the fixture must not be moved while a
    // runner exists.
    Timestamp clock = kT0;
    // Declared last, so it is destroyed first, before the repo, audio and push it refers to.
    std::unique_ptr<SprintRunner> runner;

    // Durations are seconds per item; the default is one 600-second item.
    explicit RunnerFixture(const QList<qint64> &durations = {600})
    {
        // Must come first: it creates the repository used on the next lines.
        services();
        sprint = repo->create(QStringLiteral("Deep work"));
        for (qsizetype i = 0; i < durations.size(); ++i)
            repo->addItem(sprint->uuid, QStringLiteral("note-%1").arg(i), {durations[i], {}});
        // Opened after the items exist, so the runner sees the full sequence.
        open();
    }

    // The services over the vault as it is open now.
    void services()
    {
        settings = std::make_unique<SettingsService>(vault.db->prefs());
        settings->init();
        auto owned = std::make_unique<FakeAudioPlayer>();
        player = owned.get();
        // Played-file lines land in the same log as the push lines, which keeps their relative
        // order checkable.
        player->log = &log;
        // Only the .wav names can play; a test clears this to force the .mp3 fallback and its
        // warning.
        player->playable = {QStringLiteral("sounds/sprint_start.wav"),
                            QStringLiteral("sounds/sprint_iteration.wav"),
                            QStringLiteral("sounds/sprint_end.wav")};
        audio = std::make_unique<AudioService>(std::move(owned), *settings);
        repo = std::make_unique<SprintRepository>(*vault.db);
    }

    // A runner over the sprint as the vault holds it now, as a newly opened
    // screen would make one.
    void open()
    {
        runner = std::make_unique<SprintRunner>(*vault.db, *repo, *audio, push,
                                                vault.db->sprintByUuid(sprint->uuid));
        // Tests move time only by assigning clock; the runner never sees real time.
        runner->setClock([this] { return clock; });
    }

    // Closes everything and loads the vault from its file, as a restart does.
    void restart()
    {
        // The runner goes first since it holds references to the db, repo, audio and push.
        runner.reset();
        // Copied before the sprint pointer is dropped, as that pointer is the only source of the
        // id.
        const QString uuid = sprint->uuid;
        sprint.reset();
        repo.reset();
        audio.reset();
        settings.reset();
        // Reloads the vault from its file, so only persisted fields survive.
        vault.reopen();
        services();
        // Points the fixture at the reloaded record; the old object is gone.
        sprint = vault.db->sprintByUuid(uuid);
        open();
    }

    // Looks the record up anew on each call; tests wanting a snapshot copy it into a Sprint value.
    const Sprint &stored() const { return *vault.db->sprintByUuid(sprint->uuid); }

    // One tick a second from now on, n times.
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            // The clock moves before the tick, so ticks(60) on a 60-second item makes its last
            // tick at exactly 60 s elapsed.
            clock += 1s;
            runner->tick();
        }
    }
};

} // namespace

class TestSprintRunner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Start stores the running record, plays the start sound, then pushes "running 0"; restart
    // shows startedAt and currentItemStartedAt both at kT0 with no pause remainder.
    void startSetsTheClockPlaysThenPushes()
    {
        RunnerFixture f({60, 120});
        f.runner->setShown(true);
        QVERIFY(f.runner->startSprint());
        QCOMPARE(f.log,
                 (QStringList{"play sounds/sprint_start.wav", "sound sprint_start", "sprint running 0"}));
        QVERIFY(f.runner->isTicking());
        QVERIFY(!f.runner->busy());
        QCOMPARE(f.runner->remaining(), 60);

        f.restart();
        const Sprint &s = f.stored();
        QVERIFY(s.isRunning);
        QVERIFY(!s.isPaused);
        QCOMPARE(s.currentIndex, 0);
        QVERIFY(s.startedAt == kT0);
        QVERIFY(s.currentItemStartedAt == kT0);
        QVERIFY(!s.remainingWhenPaused);
    }

    // With no items, start returns false, logs nothing and leaves modifiedAt unchanged, i.e. no
    // write happens.
    void startOfAnEmptySprintIsRefused()
    {
        RunnerFixture f(QList<qint64>{});
        f.runner->setShown(true);
        const Timestamp modified = f.stored().modifiedAt;
        QVERIFY(!f.runner->startSprint());
        QVERIFY(f.log.isEmpty());
        QVERIFY(!f.stored().isRunning);
        QVERIFY(f.stored().modifiedAt == modified);
        QVERIFY(!f.runner->isTicking());
    }

    // Items 60, 60, 120: after 59 ticks one second is left and nothing is announced; the 60th tick
    // at 10:01:00 moves to index 1 and restarts the item clock there.
    void autoAdvancesThroughEveryItemToTheEnd()
    {
        RunnerFixture f({60, 60, 120});
        f.runner->setShown(true);
        f.runner->startSprint();
        f.log.clear();

        f.ticks(59);
        QCOMPARE(f.runner->remaining(), 1);
        QCOMPARE(f.stored().currentIndex, 0);
        QVERIFY(f.log.isEmpty());

        f.ticks(1); // the 60th tick
        QCOMPARE(f.stored().currentIndex, 1);
        QVERIFY(f.stored().currentItemStartedAt == at("2026-12-16T10:01:00Z"));
        QCOMPARE(f.runner->remaining(), 60);
        QCOMPARE(f.log, (QStringList{"play sounds/sprint_iteration.wav", "sound sprint_iteration",
                                     "sprint running 1"}));

        f.ticks(60);
        QCOMPARE(f.stored().currentIndex, 2);
        QCOMPARE(f.runner->remaining(), 120);
        f.log.clear();

        f.ticks(119);
        QVERIFY(f.stored().isRunning);
        // The 300th tick ends the sprint: running cleared, item start cleared, remaining 0, end
        // sound then "ready 2".
        f.ticks(1);
        const Sprint &s = f.stored();
        QVERIFY(!s.isRunning);
        QVERIFY(!s.isPaused);
        QVERIFY(!s.currentItemStartedAt);
        // The end keeps where the run was and when it started.
        QCOMPARE(s.currentIndex, 2);
        QVERIFY(s.startedAt == kT0);
        QVERIFY(!f.runner->isTicking());
        QCOMPARE(f.runner->remaining(), 0);
        QCOMPARE(f.log, (QStringList{"play sounds/sprint_end.wav", "sound sprint_end", "sprint ready 2"}));
    }

    // Pause at 175 s into a 300-second item stores 125 s, formatted 02:05, and clears the item
    // start time.
    void pauseKeepsTheRemainderThroughAnyWait()
    {
        RunnerFixture f({300});
        f.runner->setShown(true);
        f.runner->startSprint();
        f.log.clear();
        f.clock = kT0 + 175s;
        f.runner->pauseSprint();
        QCOMPARE(f.runner->remaining(), 125);
        QCOMPARE(SprintRunner::formatTime(f.runner->remaining()), QStringLiteral("02:05"));
        QVERIFY(!f.runner->isTicking());
        QVERIFY(f.stored().isPaused);
        QCOMPARE(f.stored().remainingWhenPaused, std::optional<qint64>(125));
        QVERIFY(!f.stored().currentItemStartedAt);

        // Clock is now kT0 + 775s; the paused remainder must survive both the wait and the
        // restart.
        f.clock += 600s;
        f.restart();
        f.runner->setShown(true);
        QCOMPARE(f.runner->remaining(), 125);
        QVERIFY(!f.runner->isTicking());

        f.runner->resumeSprint();
        QCOMPARE(f.runner->remaining(), 125);
        QVERIFY(f.runner->isTicking());
        QVERIFY(!f.stored().isPaused);
        QVERIFY(!f.stored().remainingWhenPaused);
        // Resume backdates the item start by the 175 s already used: 775 − 175 = 600 s after kT0,
        // i.e. 10:10:00, so wall-clock arithmetic again yields 125.
        QVERIFY(f.stored().currentItemStartedAt == at("2026-12-16T10:10:00Z"));
        f.ticks(5);
        QCOMPARE(f.runner->remaining(), 120);
        QCOMPARE(f.log, (QStringList{"sprint paused 0", "sprint running 0"}));
    }

    // Stop after the first item clears running and item start but keeps index 1 and startedAt, and
    // pushes "ready 1" with no sound.
    void stopKeepsIndexAndStart()
    {
        RunnerFixture f({60, 60});
        f.runner->setShown(true);
        f.runner->startSprint();
        f.ticks(60);
        f.log.clear();
        f.runner->stopSprint();
        const Sprint &s = f.stored();
        QVERIFY(!s.isRunning);
        QVERIFY(!s.currentItemStartedAt);
        QCOMPARE(s.currentIndex, 1);
        QVERIFY(s.startedAt == kT0);
        QVERIFY(!f.runner->isTicking());
        QCOMPARE(f.runner->remaining(), 0);
        QCOMPARE(f.log, (QStringList{"sprint ready 1"}));

        // A new start begins at the first item again.
        f.clock += 1h;
        f.runner->startSprint();
        QCOMPARE(f.stored().currentIndex, 0);
        // The new start is at kT0 + 60s + 1h, since ticks(60) had already moved the clock.
        QVERIFY(f.stored().startedAt == kT0 + 1h + 60s);
    }

    // After reopening 30 s into a 600-second item, remaining comes from the stored start and the
    // clock: 600 − 30 = 570, shown as 09:30, and the ticker runs again.
    void reopenedMidItemContinuesByTheWallClock()
    {
        RunnerFixture f({600, 300});
        f.runner->setShown(true);
        f.runner->startSprint();
        f.clock = kT0 + 30s;
        f.restart();
        f.runner->setShown(true);
        QCOMPARE(f.runner->remaining(), 570);
        QCOMPARE(SprintRunner::formatTime(f.runner->remaining()), QStringLiteral("09:30"));
        QVERIFY(f.runner->isTicking());
    }

    void overdueItemShowsZeroUntilTheFirstTick()
    {
        RunnerFixture f({600, 300, 300});
        f.runner->setShown(true);
        f.runner->startSprint();
        f.log.clear();
        // Closed for longer than the first two items together.
        f.clock = kT0 + 1000s;
        f.restart();
        f.runner->setShown(true);
        // 1000 s elapsed on a 600-second item clamps to 0 rather than going negative, and opening
        // alone neither advances nor announces.
        QCOMPARE(f.runner->remaining(), 0);
        QCOMPARE(f.stored().currentIndex, 0);
        QVERIFY(f.log.isEmpty());
        f.runner->tick();
        // One advance: the next item starts afresh, none is skipped.
        QCOMPARE(f.stored().currentIndex, 1);
        QCOMPARE(f.runner->remaining(), 300);
        // The next item starts at the tick's time, kT0 + 1000s = 10:16:40, with its full 300 s,
        // not 400 s carried over.
        QVERIFY(f.stored().currentItemStartedAt == at("2026-12-16T10:16:40Z"));
        QCOMPARE(f.log, (QStringList{"play sounds/sprint_iteration.wav", "sound sprint_iteration",
                                     "sprint running 1"}));
    }

    // Backward jumps never give more than the item's 600 s; a 300 s jump leaves 300; ten days
    // leaves 0, and one tick then moves just to index 1 while staying running.
    void clockJumps_data()
    {
        QTest::addColumn<qint64>("jumpSeconds");
        QTest::addColumn<qint64>("remaining");
        QTest::addColumn<qint64>("indexAfterTick");
        QTest::newRow("back an hour") << qint64(-3600) << qint64(600) << qint64(0);
        QTest::newRow("back a second") << qint64(-1) << qint64(600) << qint64(0);
        QTest::newRow("forward half an item") << qint64(300) << qint64(300) << qint64(0);
        QTest::newRow("forward ten days") << qint64(864000) << qint64(0) << qint64(1);
    }
    void clockJumps()
    {
        QFETCH(qint64, jumpSeconds);
        QFETCH(qint64, remaining);
        QFETCH(qint64, indexAfterTick);
        RunnerFixture f({600, 600, 600});
        f.runner->setShown(true);
        f.runner->startSprint();
        f.clock = kT0 + std::chrono::seconds(jumpSeconds);
        // recalculateRemaining both updates the runner and returns the new value.
        QCOMPARE(f.runner->recalculateRemaining(), remaining);
        f.runner->tick();
        QCOMPARE(f.stored().currentIndex, indexAfterTick);
        QVERIFY(f.stored().isRunning);
    }

    // Hiding stops the ticker but leaves the record running; showing again at 90 s into a
    // 60-second item advances at once to index 1 with a full 60 s.
    void hiddenStopsTheTickerAndShowingCatchesUp()
    {
        RunnerFixture f({60, 60});
        f.runner->setShown(true);
        f.runner->startSprint();
        f.runner->setShown(false);
        QVERIFY(!f.runner->isTicking());
        QVERIFY(f.stored().isRunning);
        f.log.clear();

        f.clock = kT0 + 90s;
        f.runner->setShown(true);
        // Coming back after the item ran out advances at once.
        QCOMPARE(f.stored().currentIndex, 1);
        QCOMPARE(f.runner->remaining(), 60);
        QVERIFY(f.runner->isTicking());
        QCOMPARE(f.log, (QStringList{"play sounds/sprint_iteration.wav", "sound sprint_iteration",
                                     "sprint running 1"}));
    }

    // Paused at 0 s elapsed, the remainder stays 60 through an hour hidden; showing does not
    // restart the ticker and a direct tick leaves it paused.
    void pausedSprintNeverTicks()
    {
        RunnerFixture f({60});
        f.runner->setShown(true);
        f.runner->startSprint();
        f.runner->pauseSprint();
        f.runner->setShown(false);
        f.clock += 1h;
        f.runner->setShown(true);
        QVERIFY(!f.runner->isTicking());
        QCOMPARE(f.runner->remaining(), 60);
        f.runner->tick();
        QVERIFY(f.stored().isPaused);
    }

    // Advancing by hand from pause (paused at 10 s, advanced at 20 s) clears both pause fields,
    // runs index 1 with its full 90 s, and plays the iteration sound.
    void advanceByHandFromPause()
    {
        RunnerFixture f({60, 90});
        f.runner->setShown(true);
        f.runner->startSprint();
        f.clock = kT0 + 10s;
        f.runner->pauseSprint();
        f.log.clear();
        f.clock = kT0 + 20s;
        f.runner->advanceToNext();
        const Sprint &s = f.stored();
        QVERIFY(s.isRunning && !s.isPaused && !s.remainingWhenPaused);
        QCOMPARE(s.currentIndex, 1);
        QCOMPARE(f.runner->remaining(), 90);
        QCOMPARE(f.log, (QStringList{"play sounds/sprint_iteration.wav", "sound sprint_iteration",
                                     "sprint running 1"}));
    }

    void busyUntilTheStartSoundSettles()
    {
        RunnerFixture f({60, 60});
        // Play requests stay pending until settle(), so the runner's wait for the sound is
        // visible.
        f.player->holdRequests = true;
        f.runner->setShown(true);
        f.runner->startSprint();
        // The record is already stored and running; the announcement waits.
        QVERIFY(f.runner->busy());
        QVERIFY(f.stored().isRunning);
        QCOMPARE(f.log, (QStringList{"play sounds/sprint_start.wav"}));
        // A tick during the wait sees the new state and does not advance.
        f.ticks(1);
        QCOMPARE(f.stored().currentIndex, 0);
        // Releasing the request lets the sound name and the push follow, and ends the busy state.
        f.player->settle();
        QVERIFY(!f.runner->busy());
        QCOMPARE(f.log,
                 (QStringList{"play sounds/sprint_start.wav", "sound sprint_start", "sprint running 0"}));
    }

    // The pending announcement is still delivered after the runner is destroyed: sound and push
    // reach the log once the player settles.
    void announcementOutlivesTheRunner()
    {
        RunnerFixture f({60});
        f.player->holdRequests = true;
        f.runner->setShown(true);
        f.runner->startSprint();
        f.runner.reset();
        f.player->settle();
        QCOMPARE(f.log,
                 (QStringList{"play sounds/sprint_start.wav", "sound sprint_start", "sprint running 0"}));
    }

    void soundThatCannotPlayDoesNotStopTheRun()
    {
        RunnerFixture f({60, 60});
        f.player->playable.clear();
        f.runner->setShown(true);
        // With nothing playable, the service tries .wav then .mp3 and warns once; the start still
        // succeeds, announces the sound name and pushes.
        QTest::ignoreMessage(QtWarningMsg, "AudioService: could not play sprint_start — not found: "
                                           "sounds/sprint_start.wav; not found: sounds/sprint_start.mp3");
        QVERIFY(f.runner->startSprint());
        QCOMPARE(f.log, (QStringList{"play sounds/sprint_start.wav", "play sounds/sprint_start.mp3",
                                     "sound sprint_start", "sprint running 0"}));
        QVERIFY(!f.runner->busy());
    }

    // Muted, no file is played, yet the sound name and the state are still logged.
    void mutedStillAnnouncesTheState()
    {
        RunnerFixture f({60});
        f.settings->setSituationalMute(true);
        f.runner->setShown(true);
        f.runner->startSprint();
        QCOMPARE(f.log, (QStringList{"sound sprint_start", "sprint running 0"}));
    }

    // Start is note-0 600 s, note-1 120 s, note-2 300 s, current 2. Add appends 600 s; removing
    // index 2 clamps current to 1; removing 0 also leaves 1. A move's target counts positions
    // before removal, so "move 0 2" lands note-0 before note-2. Current stays an index, not the
    // item. Minutes clamp to 1..180: 0 gives 60 s, 500 gives 10800 s.
    void sequenceEdits_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QStringList>("notes");
        QTest::addColumn<QList<qint64>>("seconds");
        QTest::addColumn<qint64>("currentIndex");
        // Starting from note-0 (600 s), note-1 (120 s), note-2 (300 s), current 2.
        QTest::newRow("add") << "add" << QStringList{"note-0", "note-1", "note-2", "note-x"}
                             << QList<qint64>{600, 120, 300, 600} << qint64(2);
        QTest::newRow("remove last clamps current")
            << "remove 2" << QStringList{"note-0", "note-1"} << QList<qint64>{600, 120} << qint64(1);
        QTest::newRow("remove first")
            << "remove 0" << QStringList{"note-1", "note-2"} << QList<qint64>{120, 300} << qint64(1);
        QTest::newRow("move down") << "move 0 2" << QStringList{"note-1", "note-0", "note-2"}
                                   << QList<qint64>{120, 600, 300} << qint64(2);
        QTest::newRow("move to end") << "move 0 3" << QStringList{"note-1", "note-2", "note-0"}
                                     << QList<qint64>{120, 300, 600} << qint64(2);
        QTest::newRow("move up") << "move 2 0" << QStringList{"note-2", "note-0", "note-1"}
                                 << QList<qint64>{300, 600, 120} << qint64(2);
        QTest::newRow("minutes 0") << "minutes 1 0" << QStringList{"note-0", "note-1", "note-2"}
                                   << QList<qint64>{600, 60, 300} << qint64(2);
        QTest::newRow("minutes 500") << "minutes 1 500" << QStringList{"note-0", "note-1", "note-2"}
                                     << QList<qint64>{600, 10800, 300} << qint64(2);
        QTest::newRow("minutes 25") << "minutes 0 25" << QStringList{"note-0", "note-1", "note-2"}
                                    << QList<qint64>{1500, 120, 300} << qint64(2);
    }
    void sequenceEdits()
    {
        QFETCH(QString, edit);
        QFETCH(QStringList, notes);
        QFETCH(QList<qint64>, seconds);
        QFETCH(qint64, currentIndex);
        RunnerFixture f({600, 120, 300});
        // The current index is written straight to the store, bypassing the runner; the runner is
        // never started, so edits are allowed.
        f.vault.db->write([&] {
            f.sprint->currentIndex = 2;
            f.repo->upsert(f.sprint);
        });
        const QStringList words = edit.split(u' ');
        bool done = false;
        if (words[0] == QLatin1String("add"))
            done = f.runner->addNote(QStringLiteral("note-x"));
        else if (words[0] == QLatin1String("remove"))
            done = f.runner->removeItem(words[1].toInt());
        else if (words[0] == QLatin1String("move"))
            done = f.runner->moveItem(words[1].toInt(), words[2].toInt());
        else
            done = f.runner->setItemMinutes(words[1].toInt(), words[2].toInt());
        QVERIFY(done);

        f.restart();
        const Sprint &s = f.stored();
        QStringList gotNotes;
        QList<qint64> gotSeconds;
        for (qsizetype i = 0; i < s.items.size(); ++i) {
            gotNotes.append(s.items[i].noteUuid);
            gotSeconds.append(s.items[i].durationSeconds);
            // Each item's order field is renumbered to match its position after the edit.
            QCOMPARE(s.items[i].order, qint64(i));
        }
        QCOMPARE(gotNotes, notes);
        QCOMPARE(gotSeconds, seconds);
        QCOMPARE(s.currentIndex, currentIndex);
        // Edits are stored, never pushed.
        QVERIFY(f.log.isEmpty());
    }

    // Removing item 1 while current is 1 clamps current to 0; removing the last item keeps 0, not
    // −1, and leaves the list empty.
    void removingTheLastItemOfTwoAtIndexOne()
    {
        RunnerFixture f({60, 60});
        f.vault.db->write([&] {
            f.sprint->currentIndex = 1;
            f.repo->upsert(f.sprint);
        });
        QVERIFY(f.runner->removeItem(1));
        QCOMPARE(f.stored().currentIndex, 0);
        QVERIFY(f.runner->removeItem(0));
        QCOMPARE(f.stored().currentIndex, 0);
        QVERIFY(f.stored().items.isEmpty());
    }

    // While running, every edit including rename returns false and the stored record compares
    // equal to the copy taken before.
    void editsAreRefusedWhileRunning()
    {
        RunnerFixture f({60, 120});
        f.runner->setShown(true);
        f.runner->startSprint();
        const Sprint before = f.stored();
        QVERIFY(!f.runner->addNote(QStringLiteral("note-x")));
        QVERIFY(!f.runner->removeItem(0));
        QVERIFY(!f.runner->moveItem(0, 2));
        QVERIFY(!f.runner->setItemMinutes(0, 5));
        QVERIFY(!f.runner->rename(QStringLiteral("Other")));
        QVERIFY(f.stored() == before);
    }

    // Names are trimmed before storing; an all-blank name is refused and the old name kept.
    void renameTrimsAndIgnoresBlanks()
    {
        RunnerFixture f;
        QVERIFY(f.runner->rename(QStringLiteral("  Morning pages ")));
        QCOMPARE(f.stored().name, QStringLiteral("Morning pages"));
        QVERIFY(!f.runner->rename(QStringLiteral("   ")));
        QCOMPARE(f.stored().name, QStringLiteral("Morning pages"));
    }

    // Deleting the record through the repository emits sprintRemoved and stops the ticker; later
    // advance and stop do not write the record back.
    void sprintDeletedElsewhereIsNotWrittenBack()
    {
        RunnerFixture f({60, 60});
        f.runner->setShown(true);
        f.runner->startSprint();
        QSignalSpy removed(f.runner.get(), &SprintRunner::sprintRemoved);
        f.repo->remove(f.sprint->uuid);
        QVERIFY(removed.count() >= 1);
        QVERIFY(!f.runner->isTicking());
        f.runner->advanceToNext();
        f.runner->stopSprint();
        QVERIFY(!f.vault.db->sprintByUuid(f.sprint->uuid));
    }

    // A record started by another writer is picked up without startSprint: the ticker starts and
    // remaining is 60 − 20 = 40.
    void otherWritersAreFollowed()
    {
        RunnerFixture f({60, 60});
        f.runner->setShown(true);
        QVERIFY(!f.runner->isTicking());
        // Started by another screen or process: the record changes, the runner follows.
        f.vault.db->write([&] {
            f.sprint->isRunning = true;
            f.sprint->startedAt = kT0 - 20s;
            f.sprint->currentItemStartedAt = kT0 - 20s;
            f.repo->upsert(f.sprint);
        });
        QVERIFY(f.runner->isTicking());
        QCOMPARE(f.runner->remaining(), 40);
    }

    // Minutes are never folded into hours: 3600 s is 60:00 and 10800 s is 180:00.
    void formatTime_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "00:00";
        QTest::newRow("125") << qint64(125) << "02:05";
        QTest::newRow("599") << qint64(599) << "09:59";
        QTest::newRow("hour") << qint64(3600) << "60:00";
        QTest::newRow("three hours") << qint64(10800) << "180:00";
    }
    void formatTime()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(SprintRunner::formatTime(seconds), text);
    }

    // Whole numbers are trimmed and clamped to 1..180, and an oversized number also gives 180;
    // text that is not a whole number, decimals and empty text give 10.
    void parseMinutes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("minutes");
        QTest::newRow("plain") << "25" << 25;
        QTest::newRow("blanks") << "  7 " << 7;
        QTest::newRow("zero") << "0" << 1;
        QTest::newRow("negative") << "-5" << 1;
        QTest::newRow("too many") << "500" << 180;
        QTest::newRow("huge") << "99999999999999" << 180;
        QTest::newRow("not a number") << "ten" << 10;
        QTest::newRow("decimal") << "2.5" << 10;
        QTest::newRow("empty") << "" << 10;
    }
    void parseMinutes()
    {
        QFETCH(QString, text);
        QFETCH(int, minutes);
        QCOMPARE(SprintRunner::parseMinutes(text), minutes);
    }

    // Progress is 0 before and right at start; at 50 s of 200 it is 50 / 200 = 0.25.
    void progressFollowsTheCurrentItem()
    {
        RunnerFixture f({200});
        QCOMPARE(f.runner->progress(), 0.0);
        f.runner->setShown(true);
        f.runner->startSprint();
        QCOMPARE(f.runner->progress(), 0.0);
        f.clock = kT0 + 50s;
        // The clock moved without a tick, so this brings the runner's figures up to 50 s elapsed
        // before progress is read.
        f.runner->recalculateRemaining();
        QCOMPARE(f.runner->progress(), 0.25);
        QCOMPARE(f.runner->totalSeconds(), 200);
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestSprintRunner)
#include "tst_sprintrunner.moc"
