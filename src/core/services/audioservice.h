#pragma once

#include "services/audioplayer.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <memory>

namespace tallowick {

class SettingsService;

// Plays the application's short feedback sounds on this device, honouring
// situational mute and the preferred device target. It only plays: callers
// tell paired devices about a sound themselves once play() has completed.
//
// Each name has a WAV and an MP3 asset under "sounds/"; the WAV is tried
// first. Calls are not queued: the one player belongs to the latest request.
class AudioService : public QObject
{
    Q_OBJECT

public:
    static inline const QString kSprintStart = QStringLiteral("sprint_start");
    static inline const QString kSprintIteration = QStringLiteral("sprint_iteration");
    static inline const QString kSprintEnd = QStringLiteral("sprint_end");
    static inline const QString kNoteArrival = QStringLiteral("note_arrival");

    // This device registers as a desktop.
    static inline const QString kDeviceTarget = QStringLiteral("desktop");

    AudioService(std::unique_ptr<AudioPlayer> player, SettingsService &settings, QObject *parent = nullptr);
    ~AudioService() override;

    // Completes once the player has accepted the sound, once it is known not
    // to play (muted, another device's target, both files failed), or when a
    // later request took the player over. Never raises, never fails the
    // future; a sound that cannot play leaves one console line.
    QFuture<void> play(const QString &name);

    // Whether a preferred target lets this device play: everything except
    // the other device kind, "mobile".
    static bool targetPlaysHere(const QString &target);

private:
    std::unique_ptr<AudioPlayer> m_player;
    SettingsService &m_settings;
};

} // namespace tallowick
