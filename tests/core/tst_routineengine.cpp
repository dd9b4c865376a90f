// The routine engine on an injected clock: each enabled schedule fires in
// its minute once per local day, with the arrival sound before the fire
// action; disabled and time-less schedules never fire; a failing fire action
// ends the tick without recording the schedules after it.

#include "database/schedulerepository.h"
#include "routines/routineengine.h"
#include "vaultfixture.h"

#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

using namespace tallowick;

namespace {

// Rig connects a RoutineEngine to a fresh vault's schedule repository. Its clock returns the
// settable field now, and its sound and fire callbacks both append to one shared log, so each test
// reads the order of effects straight from that log. Tests add schedules with add, then call at,
// which moves the clock and runs one tick at once; only the start/stop case goes through the
// engine's own timer. Each firing shows up as a "sound note_arrival" entry followed by "fire", the
// note uuid and the preset, or "-" when there is none.
struct Rig
{
    VaultFixture vault;
    ScheduleRepository schedules{*vault.db};
    QStringList log;
    QDateTime now;
    // Members are built in declaration order, so engine must stay below schedules, log and now: it
    // takes the repository by reference, and its sound lambda writes to log through this.
    RoutineEngine engine{[this](const QString &sound) { log.append(QStringLiteral("sound ") + sound); },
                         schedules, nullptr};

    Rig()
    {
        // The clock reads now at every call, so each at() that changes now moves the engine's time
        // before its tick.
        engine.setClock([this] { return now; });
        engine.setOnFire([this](const QString &noteUuid, const std::optional<QString> &preset) {
            log.append(QStringLiteral("fire ") + noteUuid + u' ' + preset.value_or(QStringLiteral("-")));
        });
    }
    // Each schedule points at the note "note-" plus its name, which is how log entries tell
    // schedules apart; minute is the minute of the day, and a disabled schedule is stored with its
    // flag already cleared.
    SchedulePtr add(const QString &name, std::optional<qint64> minute, bool enabled = true,
                    std::optional<QString> preset = std::nullopt)
    {
        auto s = std::make_shared<Schedule>(
            Schedule::create(name, QStringLiteral("note-") + name, minute, 1800, std::move(preset)));
        s->isEnabled = enabled;
        schedules.upsert(s);
        return s;
    }
    void at(int y, int m, int d, int h, int min, int sec)
    {
        // A QDateTime built from a date and a time is in local time, which matches the engine's
        // once-per-local-day rule.
        now = QDateTime(QDate(y, m, d), QTime(h, min, sec));
        engine.tick();
    }
};

} // namespace

class TestRoutineEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firesOncePerDayInItsMinute()
    {
        Rig r;
        // 540 is 9 × 60, so the schedule's minute is 09:00: of the three ticks inside it only the
        // first fires, 09:01 is past it, and the next day's 09:00:10 fires again.
        r.add(QStringLiteral("brief"), 540);
        r.at(2026, 3, 5, 8, 59, 59);
        QVERIFY(r.log.isEmpty());
        r.at(2026, 3, 5, 9, 0, 0);
        r.at(2026, 3, 5, 9, 0, 30);
        r.at(2026, 3, 5, 9, 0, 59);
        QCOMPARE(r.log, (QStringList{"sound note_arrival", "fire note-brief -"}));
        r.at(2026, 3, 5, 9, 1, 0);
        r.at(2026, 3, 6, 9, 0, 10);
        QCOMPARE(r.log, (QStringList{"sound note_arrival", "fire note-brief -", "sound note_arrival",
                                     "fire note-brief -"}));
    }

    void fireKeysHaveNoLeadingZeros()
    {
        // Month and day are written as plain numbers, so 5 March gives "2026-3-5" rather than
        // "2026-03-05".
        QCOMPARE(RoutineEngine::fireKey(QStringLiteral("abc"), QDate(2026, 3, 5)),
                 QStringLiteral("abc-2026-3-5"));
        QCOMPARE(RoutineEngine::fireKey(QStringLiteral("abc"), QDate(2026, 12, 31)),
                 QStringLiteral("abc-2026-12-31"));
    }

    void acrossMidnight()
    {
        Rig r;
        // 1439 is 23 × 60 + 59, the last minute of a day, and 0 is the first; each tick on either
        // side of the year boundary fires only the schedule whose minute it falls in.
        r.add(QStringLiteral("late"), 1439);
        r.add(QStringLiteral("early"), 0);
        r.at(2026, 12, 31, 23, 59, 40);
        r.at(2027, 1, 1, 0, 0, 5);
        r.at(2027, 1, 1, 0, 0, 35);
        QCOMPARE(r.log, (QStringList{"sound note_arrival", "fire note-late -", "sound note_arrival",
                                     "fire note-early -"}));
    }

    void disabledAndTimelessSchedulesNeverFire()
    {
        Rig r;
        const SchedulePtr off = r.add(QStringLiteral("off"), 600, false);
        // A schedule with no minute of day has no time to fire at.
        r.add(QStringLiteral("manual"), std::nullopt);
        r.at(2026, 3, 5, 10, 0, 0);
        QVERIFY(r.log.isEmpty());
        // Switched on within its minute: the next tick of that minute fires it.
        off->isEnabled = true;
        r.schedules.upsert(off);
        // Nothing was recorded for the disabled schedule at 10:00:00, so a later tick in the same
        // minute still fires it.
        r.at(2026, 3, 5, 10, 0, 30);
        QCOMPARE(r.log, (QStringList{"sound note_arrival", "fire note-off -"}));
    }

    void sameMinuteSchedulesFireInVaultOrderEachWithItsSound()
    {
        Rig r;
        // 480 is 08:00; both schedules share that minute and fire in the order they were added,
        // with the preset "desk" in place of "-" for the first.
        r.add(QStringLiteral("a"), 480, true, QStringLiteral("desk"));
        r.add(QStringLiteral("b"), 480);
        r.at(2026, 3, 5, 8, 0, 1);
        QCOMPARE(r.log, (QStringList{"sound note_arrival", "fire note-a desk", "sound note_arrival",
                                     "fire note-b -"}));
    }

    void movingAFiredScheduleLaterThatDayDoesNotFireItAgain()
    {
        Rig r;
        const SchedulePtr s = r.add(QStringLiteral("a"), 480);
        r.at(2026, 3, 5, 8, 0, 1);
        // This schedule's fire key for the day is already recorded, so moving it to 600 (10:00)
        // and ticking then adds nothing; the two entries are the one sound and one fire from
        // 08:00.
        s->triggerMinuteOfDay = 600;
        r.schedules.upsert(s);
        r.at(2026, 3, 5, 10, 0, 1);
        QCOMPARE(r.log.size(), 2);
    }

    void aFailingFireActionEndsTheTickButTheRestFireLaterInTheMinute()
    {
        Rig r;
        r.add(QStringLiteral("a"), 480);
        r.add(QStringLiteral("b"), 480);
        bool fail = true;
        // The first call throws after its sound has been logged; later calls log normally.
        r.engine.setOnFire([&](const QString &noteUuid, const std::optional<QString> &) {
            if (fail) {
                fail = false;
                throw std::runtime_error("no window");
            }
            r.log.append(QStringLiteral("fire ") + noteUuid);
        });
        // This must be set before the tick that warns; QTest fails the test if this exact message
        // never arrives.
        QTest::ignoreMessage(QtWarningMsg, "RoutineEngine: tick stopped: no window");
        r.at(2026, 3, 5, 8, 0, 1);
        QCOMPARE(r.log, QStringList{"sound note_arrival"});
        // The second tick in the same minute plays one sound and fires only b: a, whose action
        // threw, is not tried again, while b, left unrecorded by the stopped tick, fires now.
        r.at(2026, 3, 5, 8, 0, 31);
        QCOMPARE(r.log, (QStringList{"sound note_arrival", "sound note_arrival", "fire note-b"}));
    }

    void startChecksAtOnceAndStopEndsTheTimer()
    {
        Rig r;
        r.add(QStringLiteral("now"), 615);
        r.now = QDateTime(QDate(2026, 3, 5), QTime(10, 15, 0));
        // 615 is 10:15 and now already lies in that minute, so start must tick at once to produce
        // the two entries without any call to at; after stop the one fire key is still held.
        r.engine.start();
        QVERIFY(r.engine.isRunning());
        QCOMPARE(r.log.size(), 2);
        r.engine.stop();
        QVERIFY(!r.engine.isRunning());
        QCOMPARE(r.engine.firedKeys().size(), 1);
    }
};

// The guiless main supplies the Qt core application object that the engine's timer in start needs.
QTEST_GUILESS_MAIN(TestRoutineEngine)
#include "tst_routineengine.moc"
