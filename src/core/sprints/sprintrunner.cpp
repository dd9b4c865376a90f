/*
 * Drives one sprint. The timing fields of the shared Sprint record give the current item's
 * remaining seconds, and a single-shot timer re-arms itself about once a second while shown.
 * Transitions and sequence edits go through store(), which reloads the record by uuid inside one
 * vault write, applies a change lambda and upserts it. m_sprint is swapped for the live record on
 * each store and each database revision, so changes from elsewhere are followed. Transitions then
 * announce through the push target after any sound's future finishes, and a start keeps busy set
 * until then.
 */
#include "sprints/sprintrunner.h"

#include "database/sprintrepository.h"
#include "database/tallowickdatabase.h"
#include "services/audioservice.h"
#include "services/sprintpushtarget.h"

#include <QDebug>
#include <QPointer>

#include <algorithm>
#include <chrono>

namespace tallowick {

namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Makes each order equal to its list position: removing the second of four leaves 0,2,3, which
// become 0,1,2.
void renumber(QList<SprintItem> &items)
{
    for (qsizetype i = 0; i < items.size(); ++i)
        items[i].order = i;
}

} // namespace

SprintRunner::SprintRunner(TallowickDatabase &database, SprintRepository &repository, AudioService &audio,
                           SprintPushTarget &push, SprintPtr sprint, QObject *parent)
    : QObject(parent)
    , m_database(database)
    , m_repository(repository)
    , m_audio(audio)
    , m_push(push)
    , m_sprint(std::move(sprint))
{
    // Single-shot: scheduleTick re-arms it after each tick, aimed just past the next second
    // boundary.
    m_ticker.setSingleShot(true);
    m_ticker.setTimerType(Qt::PreciseTimer);
    connect(&m_ticker, &QTimer::timeout, this, &SprintRunner::tick);
    // Every vault revision reloads the record through followRecord.
    connect(&m_database, &TallowickDatabase::revisionChanged, this, &SprintRunner::followRecord);
    // Seeds m_remaining so a runner built for a running sprint has its time before the first tick.
    recalculateRemaining();
}

SprintRunner::~SprintRunner() = default;

qsizetype SprintRunner::currentPosition() const
{
    if (m_sprint->items.isEmpty())
        return 0;
    // The stored index may be out of range; 7 with three items gives 2.
    return qsizetype(std::clamp<qint64>(m_sprint->currentIndex, 0, m_sprint->items.size() - 1));
}

qint64 SprintRunner::currentDuration() const
{
    if (m_sprint->items.isEmpty())
        return 0;
    return m_sprint->items.at(currentPosition()).durationSeconds;
}

qint64 SprintRunner::totalSeconds() const
{
    qint64 total = 0;
    for (const SprintItem &item : m_sprint->items)
        total += item.durationSeconds;
    return total;
}

double SprintRunner::progress() const
{
    const qint64 duration = currentDuration();
    if (!m_sprint->isRunning || m_sprint->items.isEmpty() || duration <= 0)
        return 0;
    // E.g. 150 s left of a 600 s item gives 0.75.
    return std::clamp(1.0 - double(m_remaining) / double(duration), 0.0, 1.0);
}

qint64 SprintRunner::recalculateRemaining()
{
    const Sprint &s = *m_sprint;
    // A paused sprint with a kept remainder uses it; otherwise time counts from
    // currentItemStartedAt, and a missing start counts as none elapsed.
    if (s.items.isEmpty() || !s.isRunning) {
        m_remaining = 0;
    } else if (s.isPaused && s.remainingWhenPaused) {
        m_remaining = *s.remainingWhenPaused;
    } else {
        const qint64 duration = std::max<qint64>(currentDuration(), 0);
        const Timestamp now = m_clock();
        // Truncated towards zero; a clock set back gives a negative elapsed
        // time, which the clamp turns into the full duration.
        const qint64 elapsed = duration_cast<seconds>(now - s.currentItemStartedAt.value_or(now)).count();
        // A 600 s item started 130 s ago leaves 470; started 700 s ago leaves 0.
        m_remaining = std::clamp<qint64>(duration - elapsed, 0, duration);
    }
    return m_remaining;
}

void SprintRunner::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    // Hiding only stops the timer; nothing is stored.
    if (!shown) {
        stopTicker();
        return;
    }
    if (!m_sprint->isRunning) {
        m_everShown = true;
        return;
    }
    recalculateRemaining();
    const bool firstShow = !m_everShown;
    m_everShown = true;
    if (!m_sprint->isPaused) {
        // On the first show an item that ran out meanwhile shows 00:00 until
        // the first tick advances it; coming back later advances at once.
        if (m_remaining > 0 || firstShow)
            startTicker();
        else
            advanceToNext();
    }
    Q_EMIT changed();
}

bool SprintRunner::startSprint()
{
    if (m_sprint->items.isEmpty())
        return false;
    // On success busy is cleared only when the start sound's announcement settles, through
    // announce's completion.
    setBusy(true);
    const bool stored = store([this](Sprint &s) {
        if (s.items.isEmpty())
            return false;
        const Timestamp now = m_clock();
        s.isRunning = true;
        s.isPaused = false;
        s.remainingWhenPaused.reset();
        s.startedAt = now;
        s.currentItemStartedAt = now;
        // Every start begins at the first item, whatever index an earlier run left.
        s.currentIndex = 0;
        return true;
    });
    if (!stored) {
        setBusy(false);
        return false;
    }
    startTicker();
    Q_EMIT changed();
    announce(AudioService::kSprintStart);
    return true;
}

void SprintRunner::pauseSprint()
{
    if (!m_sprint->isRunning || m_sprint->isPaused)
        return;
    setBusy(true);
    recalculateRemaining();
    // Measured before the store so it can be kept; dropping the start time keeps paused time from
    // counting.
    const qint64 left = m_remaining;
    const bool stored = store([left](Sprint &s) {
        if (!s.isRunning || s.isPaused)
            return false;
        s.isPaused = true;
        s.remainingWhenPaused = left;
        s.currentItemStartedAt.reset();
        return true;
    });
    stopTicker();
    // Recomputed from the stored record, which now takes the paused branch.
    recalculateRemaining();
    if (stored)
        announce({});
    setBusy(false);
}

void SprintRunner::resumeSprint()
{
    if (!m_sprint->isRunning || !m_sprint->isPaused)
        return;
    setBusy(true);
    const bool stored = store([this](Sprint &s) {
        if (!s.isRunning || !s.isPaused)
            return false;
        const qint64 duration = std::max<qint64>(currentDuration(), 0);
        // Rebuilds a start time that reproduces the kept remainder: 470 s left of 600 puts the
        // start 130 s before now; a missing remainder counts as the whole item.
        const qint64 left = std::clamp<qint64>(s.remainingWhenPaused.value_or(duration), 0, duration);
        const qint64 elapsed = std::clamp<qint64>(duration - left, 0, duration);
        s.isPaused = false;
        s.remainingWhenPaused.reset();
        s.currentItemStartedAt = m_clock() - seconds(elapsed);
        return true;
    });
    if (stored) {
        startTicker();
        announce({});
    }
    setBusy(false);
}

void SprintRunner::stopSprint()
{
    if (!m_sprint->isRunning)
        return;
    setBusy(true);
    stopTicker();
    // Stopping keeps currentIndex and startedAt; only the run and pause fields are cleared.
    const bool stored = store([](Sprint &s) {
        s.isRunning = false;
        s.isPaused = false;
        s.remainingWhenPaused.reset();
        s.currentItemStartedAt.reset();
        return true;
    });
    // Set directly: remaining is 0 for a sprint that is not running.
    m_remaining = 0;
    if (stored)
        announce({});
    setBusy(false);
}

void SprintRunner::advanceToNext()
{
    QString sound;
    const bool stored = store([this, &sound](Sprint &s) {
        if (!s.isRunning)
            return false;
        s.remainingWhenPaused.reset();
        s.isPaused = false;
        // Past the last item the sprint ends, with the end sound instead of the iteration sound.
        if (s.currentIndex < s.items.size() - 1) {
            s.currentIndex += 1;
            s.currentItemStartedAt = m_clock();
            sound = AudioService::kSprintIteration;
        } else {
            s.isRunning = false;
            s.currentItemStartedAt.reset();
            sound = AudioService::kSprintEnd;
        }
        return true;
    });
    // When nothing was stored, no sound plays and nothing is announced.
    if (!stored)
        return;
    recalculateRemaining();
    if (m_sprint->isRunning) {
        // While hidden the timer stays off; setShown catches up later.
        if (m_shown)
            startTicker();
    } else {
        stopTicker();
    }
    Q_EMIT changed();
    announce(sound);
}

void SprintRunner::tick()
{
    const Sprint &s = *m_sprint;
    // A record stopped or paused elsewhere ends the ticking here.
    if (!s.isRunning || s.isPaused || s.items.isEmpty()) {
        stopTicker();
        return;
    }
    recalculateRemaining();
    // No reschedule while hidden, so the timer stays off until the next show.
    if (!m_shown)
        return;
    Q_EMIT changed();
    if (m_remaining < 1) {
        // Another process sharing the vault may have advanced this item a
        // moment ago; the fresh record decides.
        m_database.refresh();
        // Advances only if the item is still out of time and the sprint still runs unpaused.
        if (recalculateRemaining() < 1 && m_sprint->isRunning && !m_sprint->isPaused) {
            advanceToNext();
            return;
        }
    }
    scheduleTick();
}

bool SprintRunner::addNote(const QString &noteUuid)
{
    // Appended with 600 s and order equal to the old count, the last position when orders run 0 to
    // n-1.
    return store([&noteUuid](Sprint &s) {
        if (s.isRunning)
            return false;
        QList<SprintItem> items = s.items;
        items.append(SprintItem{noteUuid, kNewItemSeconds, qint64(s.items.size())});
        s.items = std::move(items);
        return true;
    });
}

bool SprintRunner::removeItem(qsizetype index)
{
    return store([index](Sprint &s) {
        if (s.isRunning || index < 0 || index >= s.items.size())
            return false;
        QList<SprintItem> items = s.items;
        items.removeAt(index);
        renumber(items);
        // Keeps currentIndex inside the shorter list, 0 once it is empty.
        if (s.currentIndex >= items.size())
            s.currentIndex = items.isEmpty() ? 0 : items.size() - 1;
        s.items = std::move(items);
        return true;
    });
}

bool SprintRunner::moveItem(qsizetype from, qsizetype to)
{
    return store([from, to](Sprint &s) {
        if (s.isRunning || from < 0 || from >= s.items.size() || to < 0 || to > s.items.size())
            return false;
        // to counts slots before the move: A,B,C with from 0 and to 3 give target 2, so A ends
        // last; to 1 gives target 0, refused as no move.
        const qsizetype target = to > from ? to - 1 : to;
        if (target == from)
            return false;
        QList<SprintItem> items = s.items;
        const SprintItem moved = items.takeAt(from);
        items.insert(target, moved);
        renumber(items);
        s.items = std::move(items);
        return true;
    });
}

bool SprintRunner::setItemMinutes(qsizetype index, int minutes)
{
    // Clamped before storing: 0 minutes becomes 60 s, 240 becomes 10800 s.
    const qint64 secondsValue = qint64(std::clamp(minutes, kMinMinutes, kMaxMinutes)) * 60;
    return store([index, secondsValue](Sprint &s) {
        if (s.isRunning || index < 0 || index >= s.items.size())
            return false;
        QList<SprintItem> items = s.items;
        // Only the duration changes; note and order are kept.
        items[index] = SprintItem{items[index].noteUuid, secondsValue, items[index].order};
        s.items = std::move(items);
        return true;
    });
}

bool SprintRunner::rename(const QString &name)
{
    const QString trimmed = name.trimmed();
    // A blank name is refused without touching the vault.
    if (trimmed.isEmpty())
        return false;
    return store([&trimmed](Sprint &s) {
        if (s.isRunning)
            return false;
        s.name = trimmed;
        return true;
    });
}

QString SprintRunner::formatTime(qint64 secondsValue)
{
    const qint64 s = std::max<qint64>(secondsValue, 0);
    // E.g. 3725 s gives "62:05"; a negative value shows "00:00".
    return QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

int SprintRunner::parseMinutes(const QString &text)
{
    bool ok = false;
    // " 45 " gives 45, "500" gives 180, "0" gives 1, "ten" gives 10.
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok)
        return kFallbackMinutes;
    return int(std::clamp<qint64>(value, kMinMinutes, kMaxMinutes));
}

bool SprintRunner::store(const std::function<bool(Sprint &)> &change)
{
    bool gone = false;
    bool changedRecord = false;
    try {
        m_database.write([&] {
            // Read afresh inside the write, so the change applies to the stored state, not a stale
            // cached copy.
            const SprintPtr live = m_database.sprintByUuid(m_sprint->uuid);
            if (!live) {
                gone = true;
                return;
            }
            // m_sprint follows the live record even when the change is refused.
            m_sprint = live;
            if (!change(*live))
                return;
            changedRecord = true;
            m_repository.upsert(live);
        });
    } catch (const std::exception &e) {
        // The vault keeps the change in memory and stores it with its next
        // successful write; the run goes on meanwhile.
        qWarning().noquote() << QStringLiteral("SprintRunner: could not store ") + m_sprint->name +
                                    QStringLiteral(" — ") + QString::fromUtf8(e.what());
    }
    // A deleted record stops the runner and tells the owner; nothing was stored.
    if (gone) {
        stopTicker();
        Q_EMIT sprintRemoved();
        return false;
    }
    if (changedRecord)
        Q_EMIT changed();
    return changedRecord;
}

void SprintRunner::announce(const QString &sound)
{
    // Without a sound the sprint state is pushed at once.
    if (sound.isEmpty()) {
        m_push.pushSprint(*m_sprint);
        return;
    }
    // The runner may be gone when the sound settles (screen closed); the
    // announcement still goes out, carrying the sprint as it is then.
    SprintPushTarget *push = &m_push;
    // Copies taken so the continuation needs nothing from the runner itself.
    SprintPtr sprint = m_sprint;
    QPointer<SprintRunner> self(this);
    // Counts unsettled sounds; setBusy(false) does nothing until this returns to 0.
    ++m_pendingAnnouncements;
    auto done = [self] {
        if (self && --self->m_pendingAnnouncements == 0)
            self->setBusy(false);
    };
    // Sound event first, then the state as of this call; a canceled play pushes nothing but still
    // settles the count.
    m_audio.play(sound)
        .then([push, sprint, sound, done] {
            push->pushSoundEvent(sound);
            push->pushSprint(*sprint);
            done();
        })
        .onCanceled(done);
}

void SprintRunner::setBusy(bool busy)
{
    // Busy lasts while a start's sound is still out.
    if (!busy && m_pendingAnnouncements > 0)
        return;
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT changed();
}

void SprintRunner::startTicker()
{
    // Stopped first so a start never leaves an earlier schedule running.
    m_ticker.stop();
    recalculateRemaining();
    if (m_shown && m_sprint->isRunning && !m_sprint->isPaused)
        scheduleTick();
}

void SprintRunner::stopTicker()
{
    m_ticker.stop();
}

void SprintRunner::scheduleTick()
{
    // The next tick lands just after the displayed second changes.
    qint64 intoSecond = 0;
    if (m_sprint->currentItemStartedAt) {
        const qint64 ms = duration_cast<milliseconds>(m_clock() - *m_sprint->currentItemStartedAt).count();
        intoSecond = ms > 0 ? ms % 1000 : 0;
    }
    // 2350 ms into the item is 350 ms into the second, giving 652 ms; a 100 ms test second scales
    // that to 67 ms.
    m_ticker.start(int((1000 - intoSecond) * m_secondMs / 1000) + 2);
}

void SprintRunner::followRecord()
{
    // Any revision may be another process's change, so the record is looked up again by uuid.
    const SprintPtr live = m_database.sprintByUuid(m_sprint->uuid);
    if (!live) {
        stopTicker();
        Q_EMIT sprintRemoved();
        return;
    }
    m_sprint = live;
    recalculateRemaining();
    const bool shouldTick =
        m_shown && m_sprint->isRunning && !m_sprint->isPaused && !m_sprint->items.isEmpty();
    if (!shouldTick)
        stopTicker();
    else if (!m_ticker.isActive())
        startTicker();
    Q_EMIT changed();
}

} // namespace tallowick
