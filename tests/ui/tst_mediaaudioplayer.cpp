/*
 * Checks the bundled sound files and the media player against real Qt Multimedia. A small WAV
 * reader parses the fixed 44-byte header and scans the 16-bit samples for the loudest one, and a
 * data-driven test compares those values with fixed format expectations for each sound. The other
 * tests cover three cases. A missing asset makes play() fail at once. A shipped sound settles
 * within the player's timeout when an output device exists. A future from the audio service always
 * finishes, even when every attempt fails.
 */
#include "audio/mediaaudioplayer.h"
#include "services/audioservice.h"
#include "services/settingsservice.h"
#include "vaultfixture.h"

#include <QApplication>
#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QTest>
#include <QtEndian>

using namespace tallowick;

namespace {

// Holds the format fields read from the header, plus the duration and the largest absolute sample
// value worked out from the data.
struct WavInfo
{
    quint16 channels = 0;
    quint32 rate = 0;
    quint16 bits = 0;
    double seconds = 0;
    int peak = 0;
};

// Reads the canonical header the generator writes and the loudest sample.
std::optional<WavInfo> readWav(const QByteArray &bytes)
{
    // Only the plain layout is accepted: RIFF, WAVE and "fmt " at fixed offsets, with "data" at
    // byte 36. Any file with extra chunks before the data is rejected instead of being searched.
    if (bytes.size() < 44 || bytes.mid(0, 4) != "RIFF" || bytes.mid(8, 4) != "WAVE" ||
        bytes.mid(12, 4) != "fmt ")
        return std::nullopt;
    const auto *d = reinterpret_cast<const uchar *>(bytes.constData());
    WavInfo info;
    info.channels = qFromLittleEndian<quint16>(d + 22);
    info.rate = qFromLittleEndian<quint32>(d + 24);
    info.bits = qFromLittleEndian<quint16>(d + 34);
    if (bytes.mid(36, 4) != "data")
        return std::nullopt;
    const quint32 size = qFromLittleEndian<quint32>(d + 40);
    // The declared data size must fit inside the buffer, and a zero rate is refused because the
    // next line divides by it.
    if (44 + qsizetype(size) > bytes.size() || info.rate == 0)
        return std::nullopt;
    // The duration assumes two bytes per frame, which means mono 16-bit, rather than using
    // channels and bits. For example, 88200 data bytes at 44100 Hz give 1.0 s.
    info.seconds = double(size) / (info.rate * 2.0);
    // Reads the data as little-endian 16-bit samples. The i + 1 < size test drops a trailing odd
    // byte. The abs is taken after widening to int, so -32768 becomes 32768 without overflow.
    for (quint32 i = 0; i + 1 < size; i += 2)
        info.peak = std::max(info.peak, std::abs(int(qFromLittleEndian<qint16>(d + 44 + i))));
    return info;
}

} // namespace

class TestMediaAudioPlayer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void soundsShipAsShortWavs_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("start") << "sprint_start";
        QTest::newRow("iteration") << "sprint_iteration";
        QTest::newRow("end") << "sprint_end";
        QTest::newRow("arrival") << "note_arrival";
    }
    void soundsShipAsShortWavs()
    {
        QFETCH(QString, name);
        QFile file(MediaAudioPlayer::resourceFor(QStringLiteral("sounds/") + name + QStringLiteral(".wav")));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        const auto info = readWav(file.readAll());
        QVERIFY(info);
        QCOMPARE(info->channels, quint16(1));
        QCOMPARE(info->rate, quint32(44100));
        QCOMPARE(info->bits, quint16(16));
        QVERIFY2(info->seconds >= 0.5 && info->seconds <= 2.5, qPrintable(QString::number(info->seconds)));
        // Normalised to about -6 dBFS: audible, never clipping.
        QCOMPARE(info->peak, 16384);
    }

    void missingAssetFailsAtOnce()
    {
        MediaAudioPlayer player;
        // For a missing asset the returned future is already finished, so no event loop has to run
        // first.
        QFuture<AudioPlayOutcome> f = player.play(QStringLiteral("sounds/no_such_sound.wav"));
        QVERIFY(f.isFinished());
        QVERIFY(f.result().status == AudioPlayOutcome::Status::Failed);
        QCOMPARE(f.result().error, QStringLiteral("no such asset sounds/no_such_sound.wav"));
    }

    void shippedSoundSettles()
    {
        MediaAudioPlayer player;
        QFuture<AudioPlayOutcome> f = player.play(QStringLiteral("sounds/sprint_iteration.wav"));
        if (QMediaDevices::audioOutputs().isEmpty()) {
            // Nothing is created without a device, so nothing can hang or crash.
            QVERIFY(f.isFinished());
            QVERIFY(f.result().status == AudioPlayOutcome::Status::Failed);
            QCOMPARE(f.result().error, QStringLiteral("no audio output device"));
        } else {
            // Waits 2 s longer than the player's own settle timeout, so a slow backend still
            // finishes in time.
            QTRY_VERIFY_WITH_TIMEOUT(f.isFinished(), MediaAudioPlayer::kSettleTimeoutMs + 2000);
            QVERIFY(f.result().status == AudioPlayOutcome::Status::Accepted);
        }
    }

    void serviceOverRealPlayerNeverBlocksACaller()
    {
        VaultFixture v;
        SettingsService settings(v.db->prefs());
        settings.init();
        AudioService audio(std::make_unique<MediaAudioPlayer>(), settings);
        // Without a device, two failures are joined into one warning: the .wav attempt fails for
        // lack of a device, then the .mp3 attempt is a missing asset. ignoreMessage stops that
        // expected warning from failing the test.
        if (QMediaDevices::audioOutputs().isEmpty())
            QTest::ignoreMessage(
                QtWarningMsg,
                "AudioService: could not play sprint_end — no audio output device; no such asset "
                "sounds/sprint_end.mp3");
        QFuture<void> done = audio.play(QStringLiteral("sprint_end"));
        // The timeout allows two settle periods, one for each asset the service may try.
        QTRY_VERIFY_WITH_TIMEOUT(done.isFinished(), 2 * MediaAudioPlayer::kSettleTimeoutMs + 2000);
    }
};

QTEST_MAIN(TestMediaAudioPlayer)
#include "tst_mediaaudioplayer.moc"
