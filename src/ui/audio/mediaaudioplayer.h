#pragma once

#include "services/audioplayer.h"

#include <QHash>
#include <QMediaPlayer>
#include <QObject>
#include <QPromise>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

class QAudioOutput;

namespace tallowick {

// The windowed program's audio player: one QMediaPlayer for every sound, so
// a new sound cuts off the one still playing, and both WAV and MP3 decode.
// The asset is copied out of the resources once (the media backend reads
// plain files more reliably than resource streams).
//
// A request is accepted when the media has loaded and playback runs; it fails
// at once when the asset is missing or the machine lists no audio output,
// when the backend reports an error or invalid media, or when nothing has
// been decided after kSettleTimeoutMs.
class MediaAudioPlayer : public QObject, public AudioPlayer
{
    Q_OBJECT

public:
    static constexpr int kSettleTimeoutMs = 3000;

    explicit MediaAudioPlayer(QObject *parent = nullptr);
    ~MediaAudioPlayer() override;

    QFuture<AudioPlayOutcome> play(const QString &assetPath) override;

    // Where this player looks for the asset at a relative path.
    static QString resourceFor(const QString &relative);

private:
    bool ensurePlayer(QString *error);
    QString extract(const QString &assetPath, QString *error);
    void onStatus(QMediaPlayer::MediaStatus status);
    void settle(AudioPlayOutcome::Status status, const QString &error = {});

    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_output = nullptr;
    std::unique_ptr<QTemporaryDir> m_files;
    QHash<QString, QString> m_extracted; // asset path -> file in m_files
    std::unique_ptr<QPromise<AudioPlayOutcome>> m_pending;
    QTimer m_timeout;
};

} // namespace tallowick
