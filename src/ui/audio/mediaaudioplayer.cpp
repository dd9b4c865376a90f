/*
 * Plays asset sounds through one lazily created media player and reports each request's outcome
 * through a future. play checks the asset, creates the player if an output device exists, and
 * copies the asset to a temporary file once per path. It then either replays an already loaded
 * source at once or opens a promise and sets the new source. Apart from destruction, only settle
 * finishes the promise, and it stops the timer first. The promise is settled by onStatus, a player
 * error, the timeout, or a newer play marking it Superseded, so at most one request is pending.
 */
#include "audio/mediaaudioplayer.h"

#include "shared/assetpath.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFile>
#include <QMediaDevices>
#include <QUrl>

namespace tallowick {

namespace {

AudioPlayOutcome failed(const QString &error)
{
    return AudioPlayOutcome{AudioPlayOutcome::Status::Failed, error};
}

} // namespace

MediaAudioPlayer::MediaAudioPlayer(QObject *parent)
    : QObject(parent)
{
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(kSettleTimeoutMs);
    // The timer runs only while a request may be pending: play starts it, and every settle call
    // stops it.
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        settle(AudioPlayOutcome::Status::Failed, QStringLiteral("the player did not respond"));
    });
}

MediaAudioPlayer::~MediaAudioPlayer()
{
    // An open request is cancelled with the player; callers treat that as done.
    m_pending.reset();
    // Disconnecting keeps the player, a child destroyed after this body runs, from calling
    // onStatus or settle on a half-destroyed object.
    if (m_player)
        m_player->disconnect(this);
}

QString MediaAudioPlayer::resourceFor(const QString &relative)
{
    return tallowick::assetPath(QStringLiteral("assets/") + relative);
}

QFuture<AudioPlayOutcome> MediaAudioPlayer::play(const QString &assetPath)
{
    // The older request is settled as Superseded before any check, so even a new request that
    // fails at once still ends the old one.
    if (m_pending)
        settle(AudioPlayOutcome::Status::Superseded);

    if (!QFile::exists(resourceFor(assetPath)))
        return QtFuture::makeReadyFuture(failed(QStringLiteral("no such asset ") + assetPath));
    QString error;
    if (!ensurePlayer(&error))
        return QtFuture::makeReadyFuture(failed(error));
    const QString file = extract(assetPath, &error);
    if (file.isEmpty())
        return QtFuture::makeReadyFuture(failed(error));

    const QUrl url = QUrl::fromLocalFile(file);
    const auto status = m_player->mediaStatus();
    // These statuses mean the current source has been decoded; with the same URL that decode is
    // reused instead of reloading the file.
    const bool loaded = status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia ||
                        status == QMediaPlayer::BufferingMedia || status == QMediaPlayer::EndOfMedia;
    const bool sameSound = m_player->source() == url && loaded;
    // Stopped before the request opens, so the old sound's status changes
    // cannot settle it.
    m_player->stop();
    if (sameSound) {
        // It decoded before, so it is rewound and replayed.
        m_player->setPosition(0);
        m_player->play();
        // A replay opens no promise, so no later status can settle anything for it.
        return QtFuture::makeReadyFuture(AudioPlayOutcome{AudioPlayOutcome::Status::Accepted, {}});
    }

    m_pending = std::make_unique<QPromise<AudioPlayOutcome>>();
    m_pending->start();
    QFuture<AudioPlayOutcome> future = m_pending->future();
    m_timeout.start();
    m_player->setSource(url);
    m_player->play();
    // A status reached synchronously during setSource or play may already have settled the
    // request. If it has not, the present status is checked once so that a status which will not
    // change again is not missed.
    if (m_pending)
        onStatus(m_player->mediaStatus());
    return future;
}

bool MediaAudioPlayer::ensurePlayer(QString *error)
{
    if (m_player)
        return true;
    // Creating an output where the machine has none can bring the backend
    // down, so without a listed device nothing is created at all.
    if (QMediaDevices::audioOutputs().isEmpty()) {
        *error = QStringLiteral("no audio output device");
        return false;
    }
    m_player = new QMediaPlayer(this);
    // The output is a child of the player and is destroyed with it.
    m_output = new QAudioOutput(QMediaDevices::defaultAudioOutput(), m_player);
    m_player->setAudioOutput(m_output);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &MediaAudioPlayer::onStatus);
    connect(m_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error code, const QString &text) {
                if (code != QMediaPlayer::NoError)
                    settle(AudioPlayOutcome::Status::Failed,
                           text.isEmpty() ? QStringLiteral("playback error %1").arg(int(code)) : text);
            });
    return true;
}

QString MediaAudioPlayer::extract(const QString &assetPath, QString *error)
{
    // Each asset path is copied at most once per player; later requests reuse the cached file
    // path.
    if (const auto it = m_extracted.constFind(assetPath); it != m_extracted.constEnd())
        return *it;
    if (!m_files) {
        m_files = std::make_unique<QTemporaryDir>();
        // A directory that could not be created is dropped, so the next request tries to create
        // one again.
        if (!m_files->isValid()) {
            *error = QStringLiteral("no temporary directory: ") + m_files->errorString();
            m_files.reset();
            return {};
        }
    }
    QFile source(resourceFor(assetPath));
    // Slashes become underscores so every copy sits flat in the one directory: for example,
    // sounds/chime.wav becomes sounds_chime.wav.
    const QString target = m_files->filePath(QString(assetPath).replace(QLatin1Char('/'), QLatin1Char('_')));
    QFile out(target);
    // The copy fails if either file will not open, if fewer bytes are written than the source
    // holds, or if the flush fails; the error text is taken from the output file.
    if (!source.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly) ||
        out.write(source.readAll()) != source.size() || !out.flush()) {
        *error = QStringLiteral("could not copy ") + assetPath + QStringLiteral(": ") + out.errorString();
        return {};
    }
    m_extracted.insert(assetPath, target);
    return target;
}

void MediaAudioPlayer::onStatus(QMediaPlayer::MediaStatus status)
{
    switch (status) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferingMedia:
    case QMediaPlayer::BufferedMedia:
    case QMediaPlayer::EndOfMedia:
        // A loaded or buffered status counts only once playback has actually started; EndOfMedia
        // counts whatever the playback state.
        if (m_player->playbackState() == QMediaPlayer::PlayingState || status == QMediaPlayer::EndOfMedia)
            settle(AudioPlayOutcome::Status::Accepted);
        break;
    case QMediaPlayer::InvalidMedia:
        settle(AudioPlayOutcome::Status::Failed, m_player->errorString().isEmpty()
                                                     ? QStringLiteral("the file could not be decoded")
                                                     : m_player->errorString());
        break;
    default:
        break;
    }
}

void MediaAudioPlayer::settle(AudioPlayOutcome::Status status, const QString &error)
{
    m_timeout.stop();
    if (!m_pending)
        return;
    // Taken out first: a continuation may ask for the next sound at once.
    auto promise = std::move(m_pending);
    // Stopping on failure ensures that a request reported as failed leaves nothing playing.
    if (status == AudioPlayOutcome::Status::Failed && m_player)
        m_player->stop();
    promise->addResult(AudioPlayOutcome{status, error});
    promise->finish();
}

} // namespace tallowick
