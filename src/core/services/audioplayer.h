#pragma once

#include <QFuture>
#include <QString>

namespace tallowick {

// What a player made of one request to play a sound.
struct AudioPlayOutcome
{
    enum class Status {
        Accepted,   // the sound is playing
        Failed,     // it cannot be played; error says why
        Superseded, // a later request took the player over before this one settled
    };
    Status status = Status::Failed;
    QString error;
};

// One audio output used for every sound of the process, so a new sound
// replaces one still playing. Paths are relative to the application's asset
// directory ("sounds/sprint_start.wav"). Implementations must settle every
// request, soon: a missing file, an undecodable one or a machine without an
// audio device is a Failed outcome, never an exception or a wait without end.
class AudioPlayer
{
public:
    virtual ~AudioPlayer() = default;
    virtual QFuture<AudioPlayOutcome> play(const QString &assetPath) = 0;
};

} // namespace tallowick
