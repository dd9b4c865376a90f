#include "services/audioservice.h"

#include "services/settingsservice.h"

#include <QDebug>
#include <QPointer>
#include <QPromise>

namespace tallowick {

namespace {

QString assetFor(const QString &name, const char *extension)
{
    return QStringLiteral("sounds/") + name + QLatin1Char('.') + QLatin1String(extension);
}

void reportFailure(const QString &name, const QString &error)
{
    qWarning().noquote() << QStringLiteral("AudioService: could not play ") + name + QStringLiteral(" — ") +
                                error;
}

} // namespace

AudioService::AudioService(std::unique_ptr<AudioPlayer> player, SettingsService &settings, QObject *parent)
    : QObject(parent)
    , m_player(std::move(player))
    , m_settings(settings)
{}

AudioService::~AudioService() = default;

bool AudioService::targetPlaysHere(const QString &target)
{
    return target != QLatin1String("mobile");
}

QFuture<void> AudioService::play(const QString &name)
{
    try {
        if (m_settings.situationalMute() || !targetPlaysHere(m_settings.preferredSoundTargetRaw()))
            return QtFuture::makeReadyFuture();
    } catch (const std::exception &e) {
        // An unreadable setting must not stop a sprint or a routine.
        reportFailure(name, QString::fromUtf8(e.what()));
        return QtFuture::makeReadyFuture();
    }

    // The promise is finished on every path, including a player that goes
    // away with the service before it settles (its future is then cancelled).
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> result = promise->future();
    auto finish = [promise] {
        if (!promise->future().isFinished())
            promise->finish();
    };
    QPointer<AudioService> self(this);
    m_player->play(assetFor(name, "wav"))
        .then([self, name, finish](AudioPlayOutcome first) {
            if (first.status != AudioPlayOutcome::Status::Failed || !self) {
                finish();
                return;
            }
            // Both reasons are told: a missing MP3 alone would hide why the
            // WAV did not play.
            self->m_player->play(assetFor(name, "mp3"))
                .then([name, finish, firstError = first.error](AudioPlayOutcome second) {
                    if (second.status == AudioPlayOutcome::Status::Failed)
                        reportFailure(name, firstError + QStringLiteral("; ") + second.error);
                    finish();
                })
                .onCanceled(finish);
        })
        .onCanceled(finish);
    return result;
}

} // namespace tallowick
