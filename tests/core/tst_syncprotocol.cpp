/*
 * Runs the sync protocol over live WebSocket connections, with the code under test acting as host
 * in some tests and as client in others. A HostingDevice hosts while RawSyncPeer sockets act as
 * clients sending event/data JSON text frames; FakeSyncHost takes the host's role for the
 * client-side tests. Each test builds a fresh device, admits peers through hello and sends frames.
 * It then waits with QTRY macros and checks the texts received, the database revision, note counts
 * and emitted signals. Frames on one socket are handled in order, so the reply to a later probe
 * frame proves that every earlier frame on that socket has been processed.
 */
#include "fakesynchost.h"
#include "rawsyncpeer.h"
#include "registry/identityproviders.h"
#include "registry/storeproviders.h"
#include "registry/syncproviders.h"
#include "services/landiscovery.h"
#include "sync/synchost.h"
#include "syncdevice.h"

#include <QSignalSpy>
#include <QTest>
#include <QWebSocketServer>

#include <limits>

using namespace tallowick;

namespace {

// The two ids every HostingDevice trusts; kRawId is also reused as a trusted device that names a
// foreign vault.
const QString kRawId = QStringLiteral("dev_aaaabbbbccccdddd");
const QString kOtherRawId = QStringLiteral("dev_eeeeffff00001111");

// The fingerprint "ABCDEF" matches the one HostingDevice trusts for kRawId. A null vaultId leaves
// the key out entirely, and acceptedHelloIsAnsweredInOrder shows the host still admits such a
// hello from a trusted id.
boost::json::object helloFrom(const QString &deviceId, const std::optional<QString> &vaultId)
{
    boost::json::object h;
    h.emplace("deviceId", json::fromQString(deviceId));
    h.emplace("deviceName", "Raw");
    if (vaultId)
        h.emplace("vaultId", json::fromQString(*vaultId));
    h.emplace("fingerprint", "ABCDEF");
    h.emplace("appVersion", "2.0.0-alpha.1");
    return h;
}

// A hosting device that trusts the two raw peer ids.
struct HostingDevice : SyncDevice
{
    // Both ids are trusted before bootstrap, so a peer can be admitted as soon as the constructor
    // returns.
    HostingDevice()
        : SyncDevice(QStringLiteral("Host Desk"))
    {
        identity->trustPeerManual(kRawId, QStringLiteral("Raw"), QStringLiteral("ABCDEF"));
        identity->trustPeerManual(kOtherRawId, QStringLiteral("Raw 2"), QStringLiteral("123456"));
        // A bootstrap that does not finish has failed the test already.
        (void)bootstrap();
    }
    // The vault id a peer must name in its hello, unless it leaves the key out.
    QString vaultId() const { return identity->vault().vaultId; }

    // A raw peer that has passed hello and drained the greeting and the
    // note dump the hello triggers.
    bool admit(RawSyncPeer &peer, const QString &id)
    {
        // The frames that admission produced stay in peer.texts, so tests that count later frames
        // clear them first.
        if (!peer.open(port))
            return false;
        peer.send("hello", helloFrom(id, vaultId()));
        // Two texts are the hello_ack and the sync_request seen in acceptedHelloIsAnsweredInOrder;
        // returns false if they have not arrived within five seconds.
        return QTest::qWaitFor([&] { return peer.texts.size() >= 2; }, 5000);
    }
};

// The body is derived from the title; the version defaults to 1, and hostileNoteValues passes 3 so
// that a local edit has a known target of 4.
Note noteWith(const QString &title, qint64 version = 1)
{
    Note n = Note::create(title, QStringLiteral("body of ") + title);
    n.version = version;
    return n;
}

// Whether a socket that never said hello received nothing up to now. Its
// refused hello is the barrier: the host answers it on the same socket after
// anything it had already sent there, so an earlier leak would come first.
bool strangerGotNothingBefore(RawSyncPeer &stranger)
{
    // Untrusted id and no vault, so this hello is always refused and the socket closed.
    stranger.send("hello", helloFrom(QStringLiteral("dev_0000000000000000"), std::nullopt));
    if (!QTest::qWaitFor([&] { return stranger.closed; }, 5000))
        return false;
    // Exactly one frame, the error, means nothing reached the stranger before its refusal.
    return stranger.events() == QStringList{QStringLiteral("error")};
}

} // namespace

class TestSyncProtocol : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The two refusal causes, an unknown device naming the right vault and a trusted device naming
    // another vault, must look the same to the peer.
    void refusedHelloGetsOneErrorAndIsClosed_data()
    {
        QTest::addColumn<QString>("deviceId");
        QTest::addColumn<bool>("ownVault");
        QTest::newRow("untrusted device") << QStringLiteral("dev_0000000000000000") << true;
        QTest::newRow("trusted device of another vault") << kRawId << false;
    }
    void refusedHelloGetsOneErrorAndIsClosed()
    {
        QFETCH(QString, deviceId);
        QFETCH(bool, ownVault);
        HostingDevice host;
        // Written before the refused peer connects, so a leaked note dump would show up in its
        // texts.
        host.write(QStringLiteral("secret"), QStringLiteral("must not leak"));
        // A live admitted peer shows where the host's later writes do go.
        RawSyncPeer admitted;
        QVERIFY(host.admit(admitted, kOtherRawId));
        RawSyncPeer peer;
        QVERIFY(peer.open(host.port));
        peer.send("hello",
                  helloFrom(deviceId, ownVault ? host.vaultId() : QStringLiteral("usr_ffffffffffffffff")));
        // Sent right after the refused hello; it must go unanswered, which is why the peer still
        // holds exactly one text further down.
        peer.send("sync_request", boost::json::object{{"full", true}});
        QTRY_VERIFY(peer.closed);
        QCOMPARE(peer.events(), QStringList{QStringLiteral("error")});
        // Both refusal causes give the same reason string.
        QCOMPARE(json::compact(peer.data(0)), std::string("{\"reason\":\"untrusted_or_wrong_vault\"}"));
        // One client left means only the admitted peer is still registered.
        QTRY_COMPARE(host.sync->hostClientCount(), 1);
        // A later write reaches the admitted peer and nothing else: the
        // refused socket is no longer among the host's clients.
        admitted.texts.clear();
        const NotePtr later = host.write(QStringLiteral("later"));
        QTRY_COMPARE(admitted.indicesOf(QStringLiteral("note_upserted")).size(), 1);
        QCOMPARE(json::toQString(admitted.data(admitted.indicesOf(QStringLiteral("note_upserted")).first())
                                     .at("uuid")
                                     .as_string()),
                 later->uuid);
        // The refused socket got nothing beyond its error frame.
        QCOMPARE(peer.texts.size(), 1);
        QCOMPARE(host.sync->hostClientCount(), 1);
    }

    void acceptedHelloIsAnsweredInOrder_data()
    {
        QTest::addColumn<bool>("withVault");
        QTest::newRow("hello naming the vault") << true;
        QTest::newRow("hello without vaultId") << false;
    }
    // With or without vaultId, a trusted device's hello gets exactly hello_ack followed by
    // sync_request.
    void acceptedHelloIsAnsweredInOrder()
    {
        QFETCH(bool, withVault);
        HostingDevice host;
        RawSyncPeer peer;
        QVERIFY(peer.open(host.port));
        peer.send("hello", helloFrom(kRawId, withVault ? std::optional(host.vaultId()) : std::nullopt));
        // QTRY_COMPARE waits for exactly two texts; an extra frame arriving first would fail the
        // event-order check below.
        QTRY_COMPARE(peer.texts.size(), 2);
        QCOMPARE(peer.events(), (QStringList{"hello_ack", "sync_request"}));
        const auto ack = peer.data(0);
        QCOMPARE(json::toQString(ack.at("deviceId").as_string()), host.deviceId());
        QCOMPARE(json::toQString(ack.at("vaultId").as_string()), host.vaultId());
        QCOMPARE(json::toQString(ack.at("fingerprint").as_string()), host.identity->device().fingerprint());
        // The host asks the peer for its notes in return.
        QCOMPARE(json::compact(peer.data(1)), std::string("{\"want\":\"notes\"}"));
        QVERIFY(host.sync->isConnected());
    }

    // A soft-deleted note is still sent, as a tombstone. The batch lists notes in the order they
    // were written, so the live note comes first.
    void syncRequestGetsEveryNote()
    {
        HostingDevice host;
        const NotePtr live = host.write(QStringLiteral("live"));
        const NotePtr gone = host.write(QStringLiteral("gone"));
        host.notes->softDelete(gone->uuid);
        RawSyncPeer peer;
        QVERIFY(host.admit(peer, kRawId));
        peer.send("sync_request", boost::json::object{{"full", true}});
        QTRY_COMPARE(peer.indicesOf(QStringLiteral("note_batch")).size(), 1);
        const auto notes =
            peer.data(peer.indicesOf(QStringLiteral("note_batch")).first()).at("notes").as_array();
        QCOMPARE(notes.size(), size_t(2));
        QCOMPARE(json::toQString(notes[0].at("uuid").as_string()), live->uuid);
        QCOMPARE(notes[1].at("tombstone").as_bool(), true);
    }

    // A hello_ack from an admitted client makes the host send its notes as a batch. A later hello
    // on the same socket is judged again instead of being treated as already admitted.
    void helloAckFromAClientGetsADumpAndHelloIsCheckedAgain()
    {
        HostingDevice host;
        const NotePtr n = host.write(QStringLiteral("held by the host"));
        RawSyncPeer peer;
        QVERIFY(host.admit(peer, kRawId));
        peer.send("hello_ack", boost::json::object{{"deviceId", json::fromQString(kRawId)}});
        QTRY_COMPARE(peer.indicesOf(QStringLiteral("note_batch")).size(), 1);
        const auto notes =
            peer.data(peer.indicesOf(QStringLiteral("note_batch")).first()).at("notes").as_array();
        QCOMPARE(json::toQString(notes.at(0).at("uuid").as_string()), n->uuid);
        // A later hello on the same socket is judged again, and refused here.
        peer.texts.clear();
        // An untrusted id on an already admitted socket is refused and the socket closed.
        peer.send("hello", helloFrom(QStringLiteral("dev_0000000000000000"), host.vaultId()));
        QTRY_VERIFY(peer.closed);
        QCOMPARE(peer.events(), QStringList{QStringLiteral("error")});
    }

    // An empty note_batch produces no note_ack. The note_upserted sent after it acts as a probe:
    // its ack is the first one to arrive, so no ack for the empty batch came before it.
    void emptyBatchIsNotAcknowledged()
    {
        HostingDevice host;
        QSignalSpy reports(host.sync.get(), &SyncService::catchUpStream);
        RawSyncPeer peer;
        QVERIFY(host.admit(peer, kRawId));
        // The revision is taken after admission so that only the writes caused by the frames below
        // are counted.
        const int revision = host.db->revision();
        peer.send("note_batch", boost::json::object{{"notes", boost::json::array()}});
        const Note n = noteWith(QStringLiteral("after the empty batch"));
        peer.send("note_upserted", n.toJson());
        QTRY_COMPARE(peer.indicesOf(QStringLiteral("note_ack")).size(), 1);
        const auto ack = peer.data(peer.indicesOf(QStringLiteral("note_ack")).first());
        QCOMPARE(json::compact(ack.at("uuids")), "[\"" + n.uuid.toStdString() + "\"]");
        QCOMPARE(json::toQString(ack.at("deviceId").as_string()), host.deviceId());
        QVERIFY(isotime::parse(ack.at("at").as_string().c_str()).has_value());
        // One catch-up report, for the single upserted note only; the empty batch reported
        // nothing.
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports[0][0].value<CatchUpReport>().message, QStringLiteral("Caught up 1 note from peer"));
        // Revision + 1 means only the upsert wrote; the empty batch wrote nothing.
        QCOMPARE(host.db->revision(), revision + 1);
        // A note received from a peer and acknowledged is stored as not dirty.
        QVERIFY(!host.db->noteByUuid(n.uuid)->dirty);
    }

    // Three entries, a, b and a version-2 edit of b, are merged in order. They are acknowledged in
    // a single note_ack that lists b's uuid once per entry.
    void batchIsMergedInOrderAndAcknowledgedOnce()
    {
        HostingDevice host;
        QSignalSpy reports(host.sync.get(), &SyncService::catchUpStream);
        RawSyncPeer peer;
        QVERIFY(host.admit(peer, kRawId));
        const Note a = noteWith(QStringLiteral("a"));
        Note b = noteWith(QStringLiteral("b"));
        Note b2 = b;
        b2.version = 2;
        b2.title = QStringLiteral("b, edited");
        boost::json::array notes{a.toJson(), b.toJson(), b2.toJson()};
        const int revision = host.db->revision();
        peer.send("note_batch", boost::json::object{{"notes", notes}});
        QTRY_COMPARE(peer.indicesOf(QStringLiteral("note_ack")).size(), 1);
        const auto ack = peer.data(peer.indicesOf(QStringLiteral("note_ack")).first());
        // The ack lists uuids in the order the entries were sent, duplicates included.
        QCOMPARE(json::compact(ack.at("uuids")), "[\"" + a.uuid.toStdString() + "\",\"" +
                                                     b.uuid.toStdString() + "\",\"" + b.uuid.toStdString() +
                                                     "\"]");
        QCOMPARE(reports.size(), 1);
        // The count in the report is per entry, not per distinct note: 3 here.
        QCOMPARE(reports[0][0].value<CatchUpReport>().message, QStringLiteral("Caught up 3 notes from peer"));
        // Revision + 1: the whole batch is stored in one write.
        QCOMPARE(host.db->revision(), revision + 1);
        // The second copy of b merged over the first within the batch: it
        // won and left the first one's text in a conflict copy.
        QCOMPARE(host.db->noteByUuid(b.uuid)->title, QStringLiteral("b, edited"));
        // Three notes are a, b and the conflict copy left behind by b's first entry.
        QCOMPARE(host.db->noteCount(), 3);
    }

    // A note whose tagIds is not a list stops the batch at that point. Notes before it are kept,
    // notes after it are dropped, and the batch is not acknowledged.
    void unreadableNoteEndsTheBatchWithoutAck()
    {
        HostingDevice host;
        RawSyncPeer peer;
        QVERIFY(host.admit(peer, kRawId));
        const Note first = noteWith(QStringLiteral("first"));
        boost::json::object broken = noteWith(QStringLiteral("broken")).toJson();
        // A string where a list is expected makes the note unreadable.
        broken["tagIds"] = "not a list";
        const Note after = noteWith(QStringLiteral("after"));
        peer.send("note_batch",
                  boost::json::object{{"notes", boost::json::array{first.toJson(), broken, after.toJson()}}});
        const Note probe = noteWith(QStringLiteral("probe"));
        peer.send("note_upserted", probe.toJson());
        QTRY_COMPARE(peer.indicesOf(QStringLiteral("note_ack")).size(), 1);
        // The probe's ack holds only the probe's uuid, so no ack for the batch preceded it.
        QCOMPARE(json::compact(peer.data(peer.indicesOf(QStringLiteral("note_ack")).first()).at("uuids")),
                 "[\"" + probe.uuid.toStdString() + "\"]");
        QVERIFY(host.db->noteByUuid(first.uuid));
        QVERIFY(!host.db->noteByUuid(after.uuid));
    }

    // Values a peer may send that this device cannot hold as they are: each
    // is either stored in a form that reads back and survives a local edit,
    // or refused as an unreadable note (not stored, not acknowledged, and
    // ending its batch).
    void hostileNoteValues_data()
    {
        // The patch is a JSON object merged over the base note's JSON. Each key replaces the field
        // of that name, and the value "<absent>" erases the key instead.
        QTest::addColumn<QString>("patch"); // "<absent>" removes a key
        QTest::addColumn<bool>("inBatch");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<qint64>("versionAfterEdit");
        // Largest possible version. A local edit of a note at this version must leave it there
        // rather than wrap to a negative number.
        constexpr qint64 kMax = std::numeric_limits<qint64>::max();
        // Sent alone; both times are unprintable as four-digit years and must be replaced on
        // storage. The base version 3 goes to 4 after the edit.
        QTest::newRow("five-digit year")
            << R"({"createdAt":"99999-01-01T00:00:00Z","modifiedAt":"99999-01-01T00:00:00Z"})" << false
            << true << qint64(4);
        // Sent inside a batch; only modifiedAt is bad.
        QTest::newRow("negative year")
            << R"({"modifiedAt":"-0001-06-01T00:00:00Z"})" << true << true << qint64(4);
        QTest::newRow("largest version") << R"({"version":9223372036854775807})" << false << true << kMax;
        // The same value given as a string is still accepted and stored as kMax.
        QTest::newRow("largest version as text")
            << R"({"version":"9223372036854775807"})" << true << true << kMax;
        // The four rows without a usable uuid, whether missing, null or empty, are all refused.
        // The last row checks the same refusal inside a batch.
        QTest::newRow("no uuid") << R"({"uuid":"<absent>"})" << false << false << qint64(0);
        QTest::newRow("null uuid") << R"({"uuid":null})" << false << false << qint64(0);
        QTest::newRow("empty uuid") << R"({"uuid":""})" << false << false << qint64(0);
        QTest::newRow("no uuid in a batch") << R"({"uuid":"<absent>"})" << true << false << qint64(0);
    }
    void hostileNoteValues()
    {
        QFETCH(QString, patch);
        QFETCH(bool, inBatch);
        QFETCH(bool, stored);
        QFETCH(qint64, versionAfterEdit);
        HostingDevice host;
        RawSyncPeer peer;
        QVERIFY(host.admit(peer, kRawId));
        const Note base = noteWith(QStringLiteral("hostile"), 3);
        boost::json::object sent = base.toJson();
        const boost::json::value changes = boost::json::parse(patch.toStdString());
        // Applies the patch: "<absent>" deletes the key, any other value overwrites or adds it.
        for (const auto &kv : changes.as_object()) {
            if (kv.value().is_string() && kv.value().get_string() == "<absent>")
                sent.erase(kv.key());
            else
                sent[kv.key()] = kv.value();
        }
        const qsizetype notesBefore = host.db->noteCount();
        // Taken before sending, so a time replaced by the time of arrival must fall between this
        // and now.
        const Timestamp before = isotime::now();
        const Note first = noteWith(QStringLiteral("first"));
        const Note after = noteWith(QStringLiteral("after"));
        if (inBatch)
            peer.send("note_batch", boost::json::object{
                                        {"notes", boost::json::array{first.toJson(), sent, after.toJson()}}});
        else
            peer.send("note_upserted", sent);
        // The probe's acknowledgement comes after whatever the hostile note
        // caused.
        const Note probe = noteWith(QStringLiteral("probe"));
        peer.send("note_upserted", probe.toJson());
        // Uuid list of the latest note_ack as compact JSON, or an empty string while no ack has
        // come yet.
        const auto lastAck = [&] {
            const QList<qsizetype> acks = peer.indicesOf(QStringLiteral("note_ack"));
            return acks.isEmpty() ? std::string() : json::compact(peer.data(acks.last()).at("uuids"));
        };
        // Waits until the last ack is the probe's alone, which proves every frame sent earlier has
        // been handled.
        QTRY_COMPARE(lastAck(), "[\"" + probe.uuid.toStdString() + "\"]");
        // When stored, the hostile note's own ack or its batch's ack also arrives, giving 2;
        // otherwise only the probe's ack comes.
        QCOMPARE(peer.indicesOf(QStringLiteral("note_ack")).size(), stored ? 2 : 1);
        // The probe, the batch's first note, the hostile one when stored, and
        // the batch's last note only when the hostile one did not end it.
        QCOMPARE(host.db->noteCount(),
                 notesBefore + 1 + (inBatch ? 1 : 0) + (stored ? 1 : 0) + (inBatch && stored ? 1 : 0));
        if (inBatch) {
            QVERIFY(host.db->noteByUuid(first.uuid));
            // The batch's last note exists only when the hostile note did not end the batch.
            QCOMPARE(bool(host.db->noteByUuid(after.uuid)), stored);
        }
        if (!stored) {
            QVERIFY(!host.db->noteByUuid(base.uuid));
            return;
        }
        const NotePtr kept = host.db->noteByUuid(base.uuid);
        QVERIFY(kept);
        // Every stored time is one the writer can print and read back; an
        // unreadable one became the time of arrival.
        for (const Timestamp t : {kept->createdAt, kept->modifiedAt}) {
            // Each stored time must survive a format/parse round trip unchanged.
            QCOMPARE(isotime::parse(isotime::format(t)), std::optional(t));
            // No stored time may lie before the Unix epoch.
            QVERIFY(t >= isotime::fromMillis(0));
        }
        // Rows that patched modifiedAt must have it replaced by the arrival time. The five-digit
        // row's createdAt is covered only by the round-trip loop above.
        if (patch.contains(QLatin1String("modifiedAt")))
            QVERIFY(kept->modifiedAt >= before && kept->modifiedAt <= isotime::now());
        // A local edit afterwards still counts up, never wraps.
        auto edited = std::make_shared<Note>(*kept);
        edited->title = QStringLiteral("edited here");
        host.notes->upsert(edited);
        // Worked numbers: base version 3 becomes 4 after one local edit; kMax stays kMax.
        QCOMPARE(host.db->noteByUuid(base.uuid)->version, versionAfterEdit);
        QCOMPARE(host.db->noteByUuid(base.uuid)->title, QStringLiteral("edited here"));
    }

    // An ack with junk entries (an unknown uuid, a null and a number) and a foreign deviceId
    // clears nothing. The second ack then clears only the note it names.
    void ackClearsOnlyKnownNotes()
    {
        HostingDevice host;
        const NotePtr acked = host.write(QStringLiteral("acked"));
        const NotePtr other = host.write(QStringLiteral("other"));
        RawSyncPeer peer;
        QVERIFY(host.admit(peer, kRawId));
        const int revision = host.db->revision();
        peer.send("note_ack", boost::json::object{{"uuids", boost::json::array{"no-such-note", nullptr, 7}},
                                                  {"deviceId", "dev_x"}});
        peer.send("note_ack",
                  boost::json::object{{"uuids", boost::json::array{json::fromQString(acked->uuid)}}});
        // Waits on the pointer returned by host.write; the note that was not acked must stay
        // dirty.
        QTRY_VERIFY(!acked->dirty);
        QVERIFY(other->dirty);
        // One write for the known uuid; the unknown ones wrote nothing.
        QCOMPARE(host.db->revision(), revision + 1);
    }

    // A note_upserted from one admitted client is stored, relayed to the other admitted client,
    // and acknowledged back to the sender. The stranger, which never said hello, receives none of
    // it.
    void relaysBetweenAdmittedClients()
    {
        HostingDevice host;
        RawSyncPeer first;
        RawSyncPeer second;
        RawSyncPeer stranger;
        QVERIFY(host.admit(first, kRawId));
        QVERIFY(host.admit(second, kOtherRawId));
        // The stranger is connected but never sends hello until the final check.
        QVERIFY(stranger.open(host.port));
        first.texts.clear();
        second.texts.clear();
        const Note n = noteWith(QStringLiteral("from the first"));
        // Spacing and key order of the sender's text survive the relay.
        const QString text = QStringLiteral("{ \"data\": ") +
                             QString::fromStdString(json::compact(n.toJson())) +
                             QStringLiteral(", \"event\": \"note_upserted\" }");
        first.ws.sendTextMessage(text);
        // The second client is required to receive both the relayed note_upserted and a note_ack.
        QTRY_VERIFY(second.indicesOf(QStringLiteral("note_upserted")).size() == 1 &&
                    second.indicesOf(QStringLiteral("note_ack")).size() == 1);
        QTRY_COMPARE(first.indicesOf(QStringLiteral("note_ack")).size(), 1);
        // The relayed text must match the sender's text byte for byte.
        QCOMPARE(second.texts.at(second.indicesOf(QStringLiteral("note_upserted")).first()), text);
        // The sender does not get its own note back.
        QVERIFY(first.indicesOf(QStringLiteral("note_upserted")).isEmpty());
        QCOMPARE(json::compact(first.data(first.indicesOf(QStringLiteral("note_ack")).first()).at("uuids")),
                 "[\"" + n.uuid.toStdString() + "\"]");
        QVERIFY(host.db->noteByUuid(n.uuid));
        QVERIFY(strangerGotNothingBefore(stranger));
    }

    // pushSprint and pushSoundEvent reach the admitted peer in call order and never reach a socket
    // that has not said hello.
    void pushesReachAdmittedClientsOnly()
    {
        HostingDevice host;
        RawSyncPeer peer;
        RawSyncPeer stranger;
        QVERIFY(host.admit(peer, kRawId));
        QVERIFY(stranger.open(host.port));
        peer.texts.clear();
        const Sprint sprint = Sprint::create(QStringLiteral("Morning"));
        host.sync->pushSprint(sprint);
        host.sync->pushSoundEvent(QStringLiteral("bell"));
        QTRY_COMPARE(peer.texts.size(), 2);
        QCOMPARE(peer.events(), (QStringList{"sprint_updated", "play_sound"}));
        QCOMPARE(json::toQString(peer.data(0).at("uuid").as_string()), sprint.uuid);
        // Exact wire form of a sound push: event first, then data holding the sound name.
        QCOMPARE(peer.texts[1], QStringLiteral("{\"event\":\"play_sound\",\"data\":{\"sound\":\"bell\"}}"));
        QVERIFY(strangerGotNothingBefore(stranger));
    }

    // Sprint updates, sounds and unknown event names from one client are relayed to the other in
    // order. None of them writes to the host's database or stores a sprint.
    void sprintsAndSoundsChangeNothing()
    {
        HostingDevice host;
        RawSyncPeer first;
        RawSyncPeer second;
        QVERIFY(host.admit(first, kRawId));
        QVERIFY(host.admit(second, kOtherRawId));
        second.texts.clear();
        const int revision = host.db->revision();
        first.send("sprint_updated", Sprint::create(QStringLiteral("Focus")).toJson());
        first.send("play_sound", boost::json::object{{"sound", "bell"}});
        first.send("no_such_event", boost::json::object{});
        // All three events are relayed, including the unknown one.
        QTRY_COMPARE(second.texts.size(), 3);
        QCOMPARE(second.events(), (QStringList{"sprint_updated", "play_sound", "no_such_event"}));
        // An unchanged revision means none of the three events wrote anything.
        QCOMPARE(host.db->revision(), revision);
        QVERIFY(host.db->allSprints().isEmpty());
    }

    void registryWiresLocalWritesToPeers()
    {
        // The registry's note repository pushes every local write through
        // the registry's sync service, which is attached and disposed there.
        SyncDevice device(QStringLiteral("Registry Desk"));
        device.identity->trustPeerManual(kRawId, QStringLiteral("Raw"), QStringLiteral("ABCDEF"));
        ServiceRegistry registry(*device.db);
        // The no-op deleters make these shared_ptrs non-owning, so the registry uses the device's
        // services while the device keeps ownership and frees them.
        registry.override(settingsServiceProvider,
                          std::shared_ptr<SettingsService>(device.settings.get(), [](auto *) {}));
        registry.override(identityServiceProvider,
                          std::shared_ptr<IdentityService>(device.identity.get(), [](auto *) {}));
        NoteRepository &notes = registry.read(noteRepositoryProvider);
        std::shared_ptr<SyncService> sync = registry.readShared(syncServiceProvider);
        // The sync service from the registry must finish bootstrap and host before a peer can
        // connect.
        QFuture<void> boot = sync->bootstrap();
        QTRY_VERIFY(boot.isFinished());
        QCOMPARE(sync->state(), SyncConnectionState::hosting);

        RawSyncPeer peer;
        QVERIFY(peer.open(device.port));
        peer.send("hello", helloFrom(kRawId, device.identity->vault().vaultId));
        // Two texts (hello_ack and sync_request) occupy indices 0 and 1, so the first pushed note
        // is at index 2.
        QTRY_COMPARE(peer.texts.size(), 2);
        auto note = std::make_shared<Note>(Note::create(QStringLiteral("typed on this desk"), QString()));
        // A local write through the registry's note repository must reach the connected peer.
        notes.upsert(note);
        QTRY_COMPARE(peer.indicesOf(QStringLiteral("note_upserted")).size(), 1);
        QCOMPARE(json::toQString(peer.data(2).at("uuid").as_string()), note->uuid);
        // Version 2 after one upsert of a new note, as the upsert bumps the version by one, as in
        // hostileNoteValues.
        QCOMPARE(peer.data(2).at("version").as_int64(), 2);

        QSignalSpy status(sync.get(), &SyncService::statusStream);
        // Disposing the registry stops hosting and closes the peer's socket. After that,
        // recordCatchUp no longer emits a status.
        registry.dispose();
        QVERIFY(!sync->isHosting());
        QTRY_VERIFY(peer.closed);
        sync->recordCatchUp(2);
        QVERIFY(status.isEmpty());
    }

    // As a client, the device sends only hello and a full sync_request until the host's hello_ack
    // verifies it. Until then it ignores the host's events and holds back its local notes. After
    // verification it sends them as a note_batch.
    void clientSendsOnlyHelloUntilVerified()
    {
        FakeSyncHost fake;
        SyncDevice client(QStringLiteral("Laptop"));
        client.identity->trustPeerManual(QStringLiteral("dev_fa4e000000000000"), QStringLiteral("Fake"),
                                         QStringLiteral("F00D00"));
        client.sync->connectToTrustedEndpoint(fake.endpoint(), QStringLiteral("dev_fa4e000000000000"),
                                              QStringLiteral("Fake"), QStringLiteral("LAN"));
        // Connecting sets the state to connected at once, before any reply from the host.
        QCOMPARE(client.sync->state(), SyncConnectionState::connected);
        // Written before verification; it must appear only in the batch sent after hello_ack.
        const NotePtr local = client.write(QStringLiteral("written before the ack"));
        // Exactly two frames so far: the local write did not trigger a push.
        QTRY_COMPARE(fake.received.size(), 2);
        QCOMPARE(fake.events(), (QStringList{"hello", "sync_request"}));
        const auto hello = RawSyncPeer::envelope(fake.received[0]).at("data").as_object();
        QCOMPARE(json::toQString(hello.at("deviceId").as_string()), client.deviceId());
        QCOMPARE(hello.at("appVersion").as_string(), "2.0.0-alpha.1");
        QCOMPARE(json::compact(RawSyncPeer::envelope(fake.received[1]).at("data")),
                 std::string("{\"full\":true}"));

        // Before the host is verified its events are ignored.
        const Note early = noteWith(QStringLiteral("too early"));
        fake.send("note_upserted", early.toJson());
        // A top-level array and a note_ack whose data is an array are both parse errors. Each must
        // log exactly one matching warning; ignoreMessage also makes the test fail if a warning is
        // missing.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^SyncService: parse error — ")));
        fake.client->sendTextMessage(QStringLiteral("[1, 2]"));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^SyncService: parse error — ")));
        fake.client->sendTextMessage(QStringLiteral("{\"event\":\"note_ack\",\"data\":[]}"));
        fake.send("hello_ack", boost::json::object{{"deviceId", "dev_fa4e000000000000"}});
        // The third frame, the note_batch, is sent only after hello_ack.
        QTRY_COMPARE(fake.events().size(), 3);
        QCOMPARE(fake.events().last(), QStringLiteral("note_batch"));
        // The note_upserted sent before verification was dropped, not stored.
        QVERIFY(!client.db->noteByUuid(early.uuid));
        QVERIFY(client.sync->isVerified());
        const auto batch = RawSyncPeer::envelope(fake.received[2]).at("data").at("notes").as_array();
        QCOMPARE(batch.size(), size_t(1));
        QCOMPARE(json::toQString(batch[0].at("uuid").as_string()), local->uuid);

        // Once verified, a hello from the host is answered with hello_ack and a dump.
        fake.send("hello", boost::json::object{{"deviceId", "dev_fa4e000000000000"}});
        QTRY_COMPARE(fake.events().size(), 5);
        QCOMPARE(fake.events().mid(3), (QStringList{"hello_ack", "note_batch"}));
    }

    // An empty QString leaves the key out of the hello_ack. Rows cover an untrusted id, a missing
    // id and a trusted id naming another vault.
    void clientRejectsABadHostHello_data()
    {
        QTest::addColumn<QString>("deviceId");
        QTest::addColumn<QString>("vaultId");
        QTest::addColumn<QString>("message");
        QTest::newRow("untrusted") << QStringLiteral("dev_9999999999999999") << QString()
                                   << QStringLiteral("Rejected untrusted peer hello");
        QTest::newRow("no device id")
            << QString() << QString() << QStringLiteral("Rejected untrusted peer hello");
        QTest::newRow("other vault") << QStringLiteral("dev_fa4e000000000000") << QStringLiteral("usr_0")
                                     << QStringLiteral("Rejected peer — different vault");
    }
    // The client is hosting before it connects out. A bad hello_ack must end only the outgoing
    // connection, and its own hosting and advertising must keep running.
    void clientRejectsABadHostHello()
    {
        QFETCH(QString, deviceId);
        QFETCH(QString, vaultId);
        QFETCH(QString, message);
        FakeSyncHost fake;
        SyncDevice client(QStringLiteral("Laptop"));
        QVERIFY(client.bootstrap());
        QVERIFY(client.sync->isHosting());
        client.identity->trustPeerManual(QStringLiteral("dev_fa4e000000000000"), QStringLiteral("Fake"),
                                         QStringLiteral("F00D00"));
        client.sync->connectToTrustedEndpoint(fake.endpoint(), QStringLiteral("dev_fa4e000000000000"),
                                              QStringLiteral("Fake"), QStringLiteral("LAN"));
        QTRY_COMPARE(fake.received.size(), 2);
        boost::json::object ack;
        if (!deviceId.isEmpty())
            ack.emplace("deviceId", json::fromQString(deviceId));
        if (!vaultId.isEmpty())
            ack.emplace("vaultId", json::fromQString(vaultId));
        // Spies on the fake host's end of the socket to see the client close it.
        QSignalSpy closed(fake.client, &QWebSocket::disconnected);
        fake.send("hello_ack", ack);
        QTRY_COMPARE(client.sync->state(), SyncConnectionState::error);
        // The message tells an untrusted peer apart from a vault mismatch.
        QCOMPARE(client.sync->message(), std::optional(message));
        QTRY_VERIFY(!closed.isEmpty());
        // Still only hello and sync_request: nothing was sent after the bad ack.
        QCOMPARE(fake.received.size(), 2);
        QVERIFY(!client.sync->hasClientConnection());
        // Own host and advertising keep running.
        QVERIFY(client.sync->isHosting());
        QVERIFY(client.sync->discovery().isAdvertising());
    }
};

// Runs the test class without creating a GUI application; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestSyncProtocol)
#include "tst_syncprotocol.moc"
