/*
 * Implements the routine clock. A QTimer calls tick every kTickMs. tick compares each enabled
 * schedule's trigger minute with the local clock. fire plays the sound, tells the sync service,
 * runs the fire action and emits fired. A set of keys made from uuid and date stops a schedule
 * from firing twice on one day.
 */
#include "routines/routineengine.h"

#include "database/schedulerepository.h"
#include "sync/syncservice.h"

#include <QDebug>

#include <cstdio>
#include <exception>

namespace tallowick {

RoutineEngine::RoutineEngine(SoundPlayer play, ScheduleRepository &schedules, SyncService *sync,
                             QObject *parent)
    : QObject(parent)
    , m_play(std::move(play))
    , m_schedules(schedules)
    , m_sync(sync)
{
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, &RoutineEngine::tick);
}

QString RoutineEngine::fireKey(const QString &scheduleUuid, const QDate &date)
{
    return scheduleUuid + u'-' + QString::number(date.year()) + u'-' + QString::number(date.month()) + u'-' +
           QString::number(date.day());
}

void RoutineEngine::start()
{
    m_timer.start();
    // Checking at once lets a schedule that is due this minute fire without waiting up to 30 s for
    // the first timeout.
    tick();
}

void RoutineEngine::stop()
{
    m_timer.stop();
}

void RoutineEngine::tick()
{
    const QDateTime now = m_now ? m_now() : QDateTime::currentDateTime();
    const QTime time = now.time();
    // For example, 14:07 gives 14 * 60 + 7 = 847, the form triggerMinuteOfDay is compared in.
    const qint64 minuteOfDay = time.hour() * 60 + time.minute();
    const QDate date = now.date();
    try {
        for (const SchedulePtr &s : m_schedules.getEnabled()) {
            // A schedule without a trigger minute never fires from here.
            if (!s->triggerMinuteOfDay)
                continue;
            const QString key = fireKey(s->uuid, date);
            // Two ticks fall in each minute; the key, not the minute match, stops the second tick
            // from firing again.
            if (m_firedKeys.contains(key) || *s->triggerMinuteOfDay != minuteOfDay)
                continue;
            // The key is stored before fire, so a fire action that throws does not make the
            // schedule fire again that day.
            m_firedKeys.insert(key);
            fire(*s);
        }
    } catch (const std::exception &e) {
        // A failing fire action ends this tick; schedules not yet looked at
        // still fire at a later tick of their minute.
        qWarning().noquote() << "RoutineEngine: tick stopped:" << e.what();
    }
    // The set starts again empty once it holds more than 200 keys, which bounds its size.
    if (m_firedKeys.size() > kMaxFiredKeys)
        m_firedKeys.clear();
}

void RoutineEngine::fire(const Schedule &schedule)
{
    // A failing sound never stops a firing.
    try {
        if (m_play)
            m_play(kArrivalSound);
    } catch (const std::exception &) {
    }
    // Sync failures are swallowed too, so the fire action still runs.
    if (m_sync) {
        try {
            m_sync->pushSoundEvent(kArrivalSound);
        } catch (const std::exception &) {
        }
    }
    if (m_onFire)
        m_onFire(schedule.noteUuid, schedule.locationPresetId);
    // Writes one line to stdout per firing and flushes it at once.
    std::printf("%s\n", qUtf8Printable(QStringLiteral("RoutineEngine: fired \"") + schedule.name +
                                       QStringLiteral("\" → note ") + schedule.noteUuid));
    std::fflush(stdout);
    Q_EMIT fired(schedule.uuid);
}

} // namespace tallowick
