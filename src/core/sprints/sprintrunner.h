#pragma once

#include "models/sprint.h"
#include "util/isotime.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace tallowick {

class AudioService;
class SprintPushTarget;
class SprintRepository;
class TallowickDatabase;

// Keeps the clock of one sprint and edits its sequence. Every bit of timing
// state lives in the Sprint record, measured against the wall clock, so a
// sprint keeps running while no runner exists (screen closed, program
// restarted) and a new runner picks it up where the clock says it is.
//
// Run transitions change and store the record in one vault write (never
// leaving unsaved changes in the live object across event-loop turns), then
// play their sound and tell paired devices: the sound event once the sound
// was handed to the player, then the new sprint state. Sequence edits are
// stored but not announced, and are refused while the sprint runs.
//
// The ticker fires once per elapsed second of the current item, only while
// the sprint runs unpaused and the runner is shown; when it is not shown the
// wall clock makes up the difference at the next show.
class SprintRunner : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<Timestamp()>;

    static constexpr qint64 kNewItemSeconds = 600;
    static constexpr int kMinMinutes = 1;
    static constexpr int kMaxMinutes = 180;
    static constexpr int kFallbackMinutes = 10;

    SprintRunner(TallowickDatabase &database, SprintRepository &repository, AudioService &audio,
                 SprintPushTarget &push, SprintPtr sprint, QObject *parent = nullptr);
    ~SprintRunner() override;

    // Only for tests and benchmarks; the wall clock otherwise. A benchmark
    // running the clock faster shortens the ticker's second to match.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    void setTickerSecondMs(int ms) { m_secondMs = ms; }
    Timestamp now() const { return m_clock(); }

    const SprintPtr &sprint() const { return m_sprint; }
    bool busy() const { return m_busy; }
    qint64 remaining() const { return m_remaining; }
    bool isTicking() const { return m_ticker.isActive(); }
    bool isShown() const { return m_shown; }
    // The current item's position, clamped to the sequence; 0 when empty.
    qsizetype currentPosition() const;
    qint64 currentDuration() const;
    qint64 totalSeconds() const;
    // 0 … 1 of the current item's time used up; 0 when not running.
    double progress() const;

    // Whether the owner is on screen. Hiding stops the ticker (the sprint
    // keeps running by the wall clock); showing catches up and advances at
    // once when the item's time ran out meanwhile.
    void setShown(bool shown);

    // False (nothing changed) when the sequence is empty.
    bool startSprint();
    void pauseSprint();
    void resumeSprint();
    void stopSprint();
    void advanceToNext();
    void tick();
    qint64 recalculateRemaining();

    // Refused (false, nothing stored) while running or when out of range.
    bool addNote(const QString &noteUuid);
    bool removeItem(qsizetype index);
    // The usual list reorder: to is the slot in the list before the move,
    // so moving down lands one place before it.
    bool moveItem(qsizetype from, qsizetype to);
    bool setItemMinutes(qsizetype index, int minutes);
    // A blank name leaves the old one.
    bool rename(const QString &name);

    // "MM:SS" with at least two minute digits, minutes uncapped.
    static QString formatTime(qint64 seconds);
    // The duration dialog's reading of its field: a whole number of minutes
    // in 1 … 180; text that is not a number means 10.
    static int parseMinutes(const QString &text);

Q_SIGNALS:
    // Anything on screen may have changed.
    void changed();
    // The record was deleted from the vault; nothing more can be stored.
    void sprintRemoved();

private:
    // Runs change on the stored record inside one vault write and stores it;
    // false when the sprint is gone or change refused.
    bool store(const std::function<bool(Sprint &)> &change);
    void announce(const QString &sound);
    void setBusy(bool busy);
    void startTicker();
    void stopTicker();
    void scheduleTick();
    void followRecord();

    TallowickDatabase &m_database;
    SprintRepository &m_repository;
    AudioService &m_audio;
    SprintPushTarget &m_push;
    SprintPtr m_sprint;
    Clock m_clock = &isotime::now;
    QTimer m_ticker;
    qint64 m_remaining = 0;
    bool m_busy = false;
    bool m_shown = false;
    int m_secondMs = 1000;
    bool m_everShown = false;
    int m_pendingAnnouncements = 0;
};

} // namespace tallowick
