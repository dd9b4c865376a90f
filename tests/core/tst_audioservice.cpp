/*
 * Tests AudioService with a fake player that records each requested path and can hold requests
 * until they are settled. Each case plays a sound by name, then checks which files were asked for,
 * in what order, and whether the returned future has finished. The stored sound target and
 * situational mute decide whether anything is requested at all. The WAV is tried before the MP3,
 * and a sound found in neither format logs one warning. A later sound, or the service's
 * destruction, completes a pending future. The last two cases build the service through the
 * registry.
 */
#include "fakeaudioplayer.h"
#include "registry/audioproviders.h"
#include "registry/storeproviders.h"
#include "services/audioservice.h"
#include "services/settingsservice.h"
#include "services/silentaudioplayer.h"
#include "vaultfixture.h"

#include <QRegularExpression>
#include <QTest>

using namespace tallowick;

namespace {

// Members are built in declaration order, so vault exists before settings reads its prefs; player
// is a non-owning view of the fake that audio owns, kept so tests can set playable files and read
// requests.
struct AudioFixture
{
    VaultFixture vault;
    SettingsService settings{vault.db->prefs()};
    FakeAudioPlayer *player = nullptr;
    std::unique_ptr<AudioService> audio;

    AudioFixture()
    {
        settings.init();
        auto owned = std::make_unique<FakeAudioPlayer>();
        player = owned.get();
        audio = std::make_unique<AudioService>(std::move(owned), settings);
    }
};

} // namespace

class TestAudioService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Any warning fails the running test unless that test first declares it with
    // QTest::ignoreMessage.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void settingsDecide_data()
    {
        QTest::addColumn<QString>("target"); // empty: none stored
        QTest::addColumn<bool>("muted");
        QTest::addColumn<QStringList>("requests");
        const QStringList plays{"sounds/sprint_start.wav"};
        // Only "mobile" and the muted rows expect no request; an unrecognised target plays like
        // "both".
        QTest::newRow("no target stored") << "" << false << plays;
        QTest::newRow("both") << "both" << false << plays;
        QTest::newRow("desktop") << "desktop" << false << plays;
        QTest::newRow("mobile") << "mobile" << false << QStringList();
        QTest::newRow("unknown text") << "kitchen" << false << plays;
        QTest::newRow("both, muted") << "both" << true << QStringList();
        QTest::newRow("desktop, muted") << "desktop" << true << QStringList();
    }
    void settingsDecide()
    {
        QFETCH(QString, target);
        QFETCH(bool, muted);
        QFETCH(QStringList, requests);
        AudioFixture f;
        f.player->playable = {QStringLiteral("sounds/sprint_start.wav")};
        if (!target.isEmpty())
            f.settings.setPreferredSoundTarget(target);
        f.settings.setSituationalMute(muted);

        // Without holdRequests set, the future must already be finished when play returns.
        QFuture<void> done = f.audio->play(QStringLiteral("sprint_start"));
        QVERIFY(done.isFinished());
        QCOMPARE(f.player->requests, requests);
        // Playing or not, the preferred target is left as it was.
        QCOMPARE(f.settings.preferredSoundTargetRaw(), target.isEmpty() ? QStringLiteral("both") : target);
        QCOMPARE(f.settings.situationalMute(), muted);
    }

    void fallsBackToMp3Silently()
    {
        AudioFixture f;
        f.player->playable = {QStringLiteral("sounds/sprint_end.mp3")};
        QVERIFY(f.audio->play(QStringLiteral("sprint_end")).isFinished());
        // The WAV is requested first, and the MP3 of the same name only after the WAV fails; no
        // warning is expected because the fallback succeeded.
        QCOMPARE(f.player->requests, (QStringList{"sounds/sprint_end.wav", "sounds/sprint_end.mp3"}));
    }

    void wavPlaysWithoutTryingMp3()
    {
        AudioFixture f;
        f.player->playable = {QStringLiteral("sounds/note_arrival.wav"),
                              QStringLiteral("sounds/note_arrival.mp3")};
        QVERIFY(f.audio->play(QStringLiteral("note_arrival")).isFinished());
        QCOMPARE(f.player->requests, (QStringList{"sounds/note_arrival.wav"}));
    }

    void neitherFileIsOneConsoleLine()
    {
        AudioFixture f;
        QTest::ignoreMessage(
            QtWarningMsg,
            "AudioService: could not play sprint_end — not found: sounds/sprint_end.wav; not found: "
            "sounds/sprint_end.mp3");
        QFuture<void> done = f.audio->play(QStringLiteral("sprint_end"));
        QVERIFY(done.isFinished());
        // Finding neither file finishes the future normally rather than cancelling it.
        QVERIFY(!done.isCanceled());
        QCOMPARE(f.player->requests, (QStringList{"sounds/sprint_end.wav", "sounds/sprint_end.mp3"}));
    }

    void completesOnlyWhenThePlayerSettles()
    {
        AudioFixture f;
        f.player->holdRequests = true;
        f.player->playable = {QStringLiteral("sounds/sprint_iteration.mp3")};
        QFuture<void> done = f.audio->play(QStringLiteral("sprint_iteration"));
        QVERIFY(!done.isFinished());
        f.player->settle(); // the WAV fails; the MP3 is asked for and held
        QVERIFY(!done.isFinished());
        QCOMPARE(f.player->requests,
                 (QStringList{"sounds/sprint_iteration.wav", "sounds/sprint_iteration.mp3"}));
        f.player->settle();
        QVERIFY(done.isFinished());
    }

    void laterSoundTakesThePlayerOver()
    {
        AudioFixture f;
        f.player->holdRequests = true;
        f.player->playable = {QStringLiteral("sounds/sprint_start.wav"),
                              QStringLiteral("sounds/sprint_end.wav")};
        QFuture<void> first = f.audio->play(QStringLiteral("sprint_start"));
        QFuture<void> second = f.audio->play(QStringLiteral("sprint_end"));
        // The replaced request completes without a fallback attempt.
        QVERIFY(first.isFinished());
        QVERIFY(!second.isFinished());
        f.player->settle();
        QVERIFY(second.isFinished());
        QCOMPARE(f.player->requests, (QStringList{"sounds/sprint_start.wav", "sounds/sprint_end.wav"}));
    }

    void serviceGoneWhileWaiting()
    {
        AudioFixture f;
        f.player->holdRequests = true;
        QFuture<void> done = f.audio->play(QStringLiteral("sprint_start"));
        QVERIFY(!done.isFinished());
        // Destroying the service while a request is still held must finish the future instead of
        // leaving it pending.
        f.audio.reset();
        QVERIFY(done.isFinished());
    }

    void registryDefaultIsSilentAndSoft()
    {
        AudioFixture f;
        ServiceRegistry registry(*f.vault.db);
        // The no-op deleter lets the registry share the fixture's settings without ever deleting
        // them.
        registry.override(settingsServiceProvider,
                          std::shared_ptr<SettingsService>(&f.settings, [](SettingsService *) {}));
        AudioService &audio = registry.read(audioServiceProvider);
        // Reading the provider twice yields the same instance.
        QVERIFY(&registry.read(audioServiceProvider) == &audio);
        // The default player has no audio output, so the WAV and the MP3 attempts both fail for
        // that one reason, which the warning lists twice.
        QTest::ignoreMessage(
            QtWarningMsg,
            "AudioService: could not play note_arrival — no audio output in this process; no audio "
            "output in this process");
        QVERIFY(audio.play(QStringLiteral("note_arrival")).isFinished());
    }

    void registryUsesTheGivenPlayerFactory()
    {
        AudioFixture f;
        ServiceRegistry registry(*f.vault.db);
        registry.override(settingsServiceProvider,
                          std::shared_ptr<SettingsService>(&f.settings, [](SettingsService *) {}));
        QStringList log;
        registry.override(audioPlayerFactoryProvider,
                          std::make_shared<AudioPlayerFactory>([&log]() -> std::unique_ptr<AudioPlayer> {
                              auto player = std::make_unique<FakeAudioPlayer>();
                              player->playable = {QStringLiteral("sounds/sprint_start.wav")};
                              player->log = &log;
                              return player;
                          }));
        QVERIFY(registry.read(audioServiceProvider).play(QStringLiteral("sprint_start")).isFinished());
        // The factory's player appends to log; the single entry shows that the registry used this
        // factory and that the playable WAV needed no MP3.
        QCOMPARE(log, (QStringList{"play sounds/sprint_start.wav"}));
    }
};

// Runs with a core application and event loop but no GUI.
QTEST_GUILESS_MAIN(TestAudioService)
#include "tst_audioservice.moc"
