#pragma once

#include "models/schedule.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <functional>
#include <optional>

namespace tallowick {

class ScheduleRepository;
class SyncService;

// The clock behind routines: twice a minute it looks at the enabled
// schedules and fires each one whose minute of the day it is, once per local
// day: the arrival sound, the sound event to paired devices, then the fire
// action the application installed (opening the note as a sticky). It runs
// only in the main window, from its first frame until it goes away.
class RoutineEngine : public QObject
{
    Q_OBJECT

public:
    using SoundPlayer = std::function<void(const QString &name)>;
    using FireAction =
        std::function<void(const QString &noteUuid, const std::optional<QString> &locationPresetId)>;

    static constexpr int kTickMs = 30000;
    static constexpr qsizetype kMaxFiredKeys = 200;
    static inline const QString kArrivalSound = QStringLiteral("note_arrival");

    // `sync` may be null (no paired devices to tell).
    RoutineEngine(SoundPlayer play, ScheduleRepository &schedules, SyncService *sync,
                  QObject *parent = nullptr);

    void setOnFire(FireAction action) { m_onFire = std::move(action); }
    void setSoundPlayer(SoundPlayer play) { m_play = std::move(play); }
    // The local clock; the system's when unset.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

    // Replaces a running timer, then checks once at once.
    void start();
    void stop();
    bool isRunning() const { return m_timer.isActive(); }
    void tick();

    const QSet<QString> &firedKeys() const { return m_firedKeys; }
    // The uuid, "-", and the local date without leading zeros ("2026-3-5").
    static QString fireKey(const QString &scheduleUuid, const QDate &date);

Q_SIGNALS:
    void fired(const QString &scheduleUuid);

private:
    void fire(const Schedule &schedule);

    SoundPlayer m_play;
    ScheduleRepository &m_schedules;
    SyncService *m_sync;
    FireAction m_onFire;
    std::function<QDateTime()> m_now;
    QTimer m_timer;
    QSet<QString> m_firedKeys;
};

} // namespace tallowick
