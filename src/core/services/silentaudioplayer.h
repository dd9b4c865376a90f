#pragma once

#include "services/audioplayer.h"

namespace tallowick {

// The player of a process without sound output (the headless node): every
// request fails at once with the same reason.
class SilentAudioPlayer : public AudioPlayer
{
public:
    static inline const QString kReason = QStringLiteral("no audio output in this process");

    QFuture<AudioPlayOutcome> play(const QString &assetPath) override;
};

} // namespace tallowick
