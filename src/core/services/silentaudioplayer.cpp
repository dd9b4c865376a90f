/*
 * Returns an already finished Failed future with kReason, ignoring the asset path.
 */
#include "services/silentaudioplayer.h"

namespace tallowick {

QFuture<AudioPlayOutcome> SilentAudioPlayer::play(const QString &)
{
    return QtFuture::makeReadyFuture(AudioPlayOutcome{AudioPlayOutcome::Status::Failed, kReason});
}

} // namespace tallowick
