// What paired devices hear of a running sprint: one "sprint_updated" per
// state change and one "play_sound" per sound, sound first, and nothing for
// sequence edits; and that receiving either changes nothing on a device.

#include "database/sprintrepository.h"
#include "fakeaudioplayer.h"
#include "rawsyncpeer.h"
#include "services/audioservice.h"
#include "sprints/sprintrunner.h"
#include "syncdevice.h"

#include <QTest>

using namespace tallowick;
using namespace std::chrono_literals;

namespace {

// Trusted by hand in setUp and sent as deviceId in every hello, so the desk accepts the peer.
const QString kPeerId = QStringLiteral("dev_aaaabbbbccccdddd");

// Fingerprint and device name match the manual trust entry; the vault id has to be the desk's own.
boost::json::object hello(const QString &vaultId)
{
    boost::json::object h;
    h.emplace("deviceId", json::fromQString(kPeerId));
    h.emplace("deviceName", "Phone");
    h.emplace("vaultId", json::fromQString(vaultId));
    h.emplace("fingerprint", "ABCDEF");
    h.emplace("appVersion", "2.0.0-alpha.1");
    return h;
}

// A hosting desktop with a sprint runner whose announcements go out through
// its real sync service, and a paired raw peer listening.
struct WireFixture
{
    SyncDevice desk{QStringLiteral("Desk")};
    FakeAudioPlayer *player = nullptr;
    std::unique_ptr<AudioService> audio;
    std::unique_ptr<SprintRepository> repo;
    SprintPtr sprint;
    std::unique_ptr<SprintRunner> runner;
    // Injected into the runner; tests move time only by adding to it.
    Timestamp clock = *isotime::parse("2026-12-16T09:00:00Z");
    RawSyncPeer peer;

    bool setUp()
    {
        // Trust comes before bootstrap, so the peer's hello is accepted once the service listens.
        desk.identity->trustPeerManual(kPeerId, QStringLiteral("Phone"), QStringLiteral("ABCDEF"));
        if (!desk.bootstrap())
            return false;
        auto owned = std::make_unique<FakeAudioPlayer>();
        player = owned.get();
        player->playable = {QStringLiteral("sounds/sprint_start.wav"),
                            QStringLiteral("sounds/sprint_iteration.wav"),
                            QStringLiteral("sounds/sprint_end.wav")};
        audio = std::make_unique<AudioService>(std::move(owned), *desk.settings);
        repo = std::make_unique<SprintRepository>(*desk.db);
        sprint = repo->create(QStringLiteral("Morning"));
        repo->addItem(sprint->uuid, QStringLiteral("note-a"), {60, {}});
        repo->addItem(sprint->uuid, QStringLiteral("note-b"), {60, {}});
        // The desk's sync service is the push target here, so every runner announcement goes out
        // over the wire.
        runner = std::make_unique<SprintRunner>(*desk.db, *repo, *audio, *desk.sync, sprint);
        runner->setClock([this] { return clock; });
        runner->setShown(true);
        // Each failed step returns false, which the tests check with QVERIFY.
        if (!peer.open(desk.port))
            return false;
        peer.send("hello", hello(desk.identity->vault().vaultId));
        // The greeting and the note dump the hello brings.
        if (!QTest::qWaitFor([&] { return peer.texts.size() >= 2; }, 5000))
            return false;
        // Cleared so that the first sprint message a test expects is at index 0.
        peer.texts.clear();
        return true;
    }
    // Releases the runner and then the audio service before the peer and the desk are destroyed.
    ~WireFixture()
    {
        runner.reset();
        audio.reset();
    }

    // Reduces the sprint_updated payload at index to "ready", "paused" or "running" plus the
    // current index; a record not running reads "ready" whatever its pause flag.
    QString stateOf(int index) const
    {
        const auto data = peer.data(index);
        const bool running = data.at("isRunning").as_bool();
        const bool paused = data.at("isPaused").as_bool();
        return QStringLiteral("%1 %2")
            .arg(!running ? "ready"
                 : paused ? "paused"
                          : "running")
            .arg(data.at("currentIndex").as_int64());
    }
};

} // namespace

class TestSprintWire : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Start sends play_sound and then sprint_updated, so the peer has two messages.
    void eachChangeOneUpdateEachSoundOnePlay()
    {
        WireFixture f;
        QVERIFY(f.setUp());

        f.runner->startSprint();
        QTRY_COMPARE(f.peer.texts.size(), 2);
        QCOMPARE(f.peer.events(), (QStringList{"play_sound", "sprint_updated"}));
        QCOMPARE(f.peer.texts[0],
                 QStringLiteral("{\"event\":\"play_sound\",\"data\":{\"sound\":\"sprint_start\"}}"));
        QCOMPARE(f.stateOf(1), QStringLiteral("running 0"));
        QCOMPARE(json::toQString(f.peer.data(1).at("uuid").as_string()), f.sprint->uuid);

        // Pause at 10 s stores 50 s left and resume follows; at 60 s elapsed the tick plays the
        // iteration sound then sends "running 1"; stop at 65 s sends "ready 1". Seven messages in
        // all.
        f.clock += 10s;
        f.runner->pauseSprint();
        f.runner->resumeSprint();
        f.clock += 50s;
        f.runner->tick(); // the first item's time is up
        f.clock += 5s;
        f.runner->stopSprint();
        QTRY_COMPARE(f.peer.texts.size(), 7);
        QCOMPARE(f.peer.events(),
                 (QStringList{"play_sound", "sprint_updated", "sprint_updated", "sprint_updated",
                              "play_sound", "sprint_updated", "sprint_updated"}));
        QCOMPARE(f.stateOf(2), QStringLiteral("paused 0"));
        QCOMPARE(f.peer.data(2).at("remainingWhenPaused").as_int64(), 50);
        QCOMPARE(f.stateOf(3), QStringLiteral("running 0"));
        QCOMPARE(f.peer.texts[4],
                 QStringLiteral("{\"event\":\"play_sound\",\"data\":{\"sound\":\"sprint_iteration\"}}"));
        QCOMPARE(f.stateOf(5), QStringLiteral("running 1"));
        QCOMPARE(f.stateOf(6), QStringLiteral("ready 1"));

        // Sequence edits are stored here and never sent.
        QVERIFY(f.runner->addNote(QStringLiteral("note-c")));
        QVERIFY(f.runner->rename(QStringLiteral("Evening")));
        // The edits reach the peer only within the next state update, which carries the new name
        // and three items.
        f.runner->startSprint();
        QTRY_COMPARE(f.peer.texts.size(), 9);
        QCOMPARE(f.peer.events().mid(7), (QStringList{"play_sound", "sprint_updated"}));
        QCOMPARE(json::toQString(f.peer.data(8).at("name").as_string()), QStringLiteral("Evening"));
        QCOMPARE(f.peer.data(8).at("items").as_array().size(), std::size_t(3));
    }

    // Incoming sprint_updated and play_sound leave the database revision, the stored record and
    // the player's requests unchanged.
    void receivingChangesNothing()
    {
        WireFixture f;
        QVERIFY(f.setUp());
        const Sprint before = *f.desk.db->sprintByUuid(f.sprint->uuid);
        const int revision = f.desk.db->revision();

        Sprint remote = before;
        remote.name = QStringLiteral("Changed far away");
        remote.isRunning = true;
        remote.currentIndex = 1;
        f.peer.send("sprint_updated", remote.toJson());
        f.peer.send("play_sound", boost::json::object{{"sound", "sprint_end"}});
        // Something the host does answer, so the two before it were handled.
        f.peer.send("hello", hello(f.desk.identity->vault().vaultId));
        // A reply to this hello shows the earlier two messages were already handled.
        QTRY_VERIFY(f.peer.texts.size() >= 1);

        QCOMPARE(f.desk.db->revision(), revision);
        QVERIFY(*f.desk.db->sprintByUuid(f.sprint->uuid) == before);
        QVERIFY(f.player->requests.isEmpty());
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestSprintWire)
#include "tst_sprintwire.moc"
