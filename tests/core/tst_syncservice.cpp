/*
 * Tests the sync layer at several levels: pure helpers that parse hosts and format status text,
 * repository calls that acknowledge and merge notes, the connection state machine of one device,
 * and real socket sessions between two devices. PairedDevices builds a host and a peer that trust
 * each other, starts both, and connects the peer to the host's endpoint. The session tests then
 * wait with QTRY until converged() holds, meaning both devices have the same live notes and
 * neither has unacknowledged writes. vaultForm masks conflict copies so that two merge paths can
 * be compared record by record.
 */
#include "models/notekind.h"
#include "services/landiscovery.h"
#include "sync/synchost.h"
#include "syncdevice.h"
#include "util/isotime.h"
#include "vaultfixture.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

using namespace tallowick;

namespace {

// Two paired devices: `host` hosts on its port, `peer` connects to it.
struct PairedDevices
{
    SyncDevice host{QStringLiteral("Study Desktop")};
    // Members are built in declaration order, so host exists before peer reads
    // host.identity->vault() as its third constructor argument; swapping the two declarations
    // would read an unbuilt member.
    SyncDevice peer{QStringLiteral("Kitchen Laptop"), QString(), host.identity->vault()};

    PairedDevices()
    {
        // Trust is set both ways before either device bootstraps; untrustedTargetFailsAtOnce shows
        // that a connect to a device that is not trusted fails at once.
        host.trust(peer);
        peer.trust(host);
    }
    // The && short-circuits, so the peer is not bootstrapped when the host fails to start.
    [[nodiscard]] bool start() { return host.bootstrap() && peer.bootstrap(); }
    // Goes through the manual transport, which is why the peer's message reads "Connected over
    // manual to Study Desktop".
    void connect() { peer.sync->connectManualTrusted(host.endpoint(), host.deviceId(), host.deviceName()); }
    // What differs, for the failure message of a convergence check.
    QString describe() const
    {
        // Reports state, message, live and dirty counts and host client count for one device, so a
        // timed-out QTRY shows which side lagged.
        const auto side = [](const SyncDevice &d) {
            return QStringLiteral("%1: state %2 \"%3\", %4 live, %5 dirty, %6 host clients")
                .arg(d.deviceName(), syncConnectionStateName(d.sync->state()),
                     d.sync->message().value_or(QString()))
                .arg(d.liveNotes().size())
                .arg(d.dirtyCount())
                .arg(d.sync->hostClientCount());
        };
        return side(host) + QStringLiteral("; ") + side(peer);
    }
    bool converged() const
    {
        // A dirty count of zero on both sides means every write has come back acknowledged, not
        // merely arrived; equal live notes alone would pass before the acks.
        return host.liveNotes() == peer.liveNotes() && host.dirtyCount() == 0 && peer.dirtyCount() == 0;
    }
};

// Everything that must come out the same whichever way a batch is merged;
// conflict copies are new notes, so their uuid and times differ by nature.
QStringList vaultForm(const TallowickDatabase &db)
{
    QStringList out;
    for (const auto &n : db.allNotes()) {
        boost::json::object o = n->toJson();
        // Only notes whose kind is "conflict" are masked; every other note must match field for
        // field, including its id.
        if (n->kind == QLatin1String("conflict")) {
            o["uuid"] = "*";
            o["createdAt"] = "*";
            o["modifiedAt"] = "*";
        }
        out.append(QString::fromStdString(json::compact(o)));
    }
    return out;
}

} // namespace

// Each private slot is one test; a slot ending in _data supplies the rows that QFETCH reads in the
// slot of the same name.
class TestSyncService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A bare address gets the ws scheme, the given port and the /ws path; an address with its own
    // port keeps it and loses surrounding blanks; ws and wss URIs are returned unchanged.
    void resolveSyncWsUri_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("uri");
        QTest::newRow("bare address") << "192.168.1.9" << 8742 << "ws://192.168.1.9:8742/ws";
        QTest::newRow("address with port, blanks") << "  host.lan:9000 " << 8742 << "ws://host.lan:9000/ws";
        QTest::newRow("wss as given")
            << "wss://vault.example.net/sync" << 8742 << "wss://vault.example.net/sync";
        QTest::newRow("ws as given") << "ws://10.0.0.2:1234/ws" << 8742 << "ws://10.0.0.2:1234/ws";
    }
    void resolveSyncWsUri()
    {
        QFETCH(QString, endpoint);
        QFETCH(int, port);
        QFETCH(QString, uri);
        QCOMPARE(tallowick::resolveSyncWsUri(endpoint, port).toString(), uri);
    }

    void unusableAddresses()
    {
        // A host that is only blanks is refused with std::invalid_argument rather than producing a
        // URI.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 tallowick::resolveSyncWsUri(QStringLiteral("  "), 8742));
        // Trimming keeps the port that the address carries.
        QCOMPARE(normalizeManualHost(QStringLiteral(" 10.0.0.3:8742 ")), QStringLiteral("10.0.0.3:8742"));
        // A try block is used instead of QVERIFY_THROWS_EXCEPTION so the text of the exception can
        // be compared as well.
        try {
            normalizeManualHost(QStringLiteral(" \t"));
            QFAIL("a blank host must be refused");
        } catch (const std::invalid_argument &e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("Host is required (e.g. 192.168.1.10:8742 or wss://…)"));
        }
    }

    // A count of zero gives "Catch-up quiet" whatever the name; the peer name is trimmed, a blank
    // name becomes "peer", and the noun is plural above one.
    void formatCatchUpStatus_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << "Kitchen"
                              << "Catch-up quiet";
        QTest::newRow("one") << 1 << " Kitchen "
                             << "Caught up 1 note from Kitchen";
        QTest::newRow("three, no name") << 3 << "  "
                                        << "Caught up 3 notes from peer";
    }
    void formatCatchUpStatus()
    {
        QFETCH(int, count);
        QFETCH(QString, peer);
        QFETCH(QString, text);
        QCOMPARE(tallowick::formatCatchUpStatus(count, peer), text);
    }

    // applyNoteAckData returns a count and clears the dirty flag of notes whose uuid is listed
    // under "uuids".
    void noteAckIsReadLeniently()
    {
        VaultFixture v;
        NoteRepository repo(*v.db);
        auto numeric = std::make_shared<Note>(Note::create(QStringLiteral("five"), QString()));
        numeric->uuid = QStringLiteral("5");
        auto untouched = std::make_shared<Note>(Note::create(QStringLiteral("untouched"), QString()));
        // Both notes start dirty after putNotesBulk; the checks below rely on that.
        v.db->putNotesBulk({numeric, untouched});
        // No data at all is accepted and acknowledges nothing.
        QCOMPARE(applyNoteAckData(nullptr, repo), 0);
        const auto notList = parseObject("{\"uuids\":\"5\"}");
        // A "uuids" value that is a string, not an array, is ignored, so the note stays dirty.
        QCOMPARE(applyNoteAckData(&notList, repo), 0);
        QVERIFY(numeric->dirty);
        const auto lenient = parseObject("{\"uuids\":[null,\"\",5,\"unknown\"]}");
        // The array mixes null, an empty string, a number and an unknown uuid; the number 5
        // matches the note whose uuid is "5". The result is 3 while only that note is cleared, so
        // the return is not the number of notes found.
        QCOMPARE(applyNoteAckData(&lenient, repo), 3);
        QVERIFY(!numeric->dirty);
        QVERIFY(untouched->dirty);
        // Reopening reads from storage, proving the cleared flag was written and not only set in
        // memory.
        v.reopen();
        QVERIFY(!v.db->noteByUuid(QStringLiteral("5"))->dirty);
    }

    void batchMergeMatchesOneByOne()
    {
        // The same remote batch merged note by note and as one batch leaves
        // the same records, ids, order and conflict copies.
        VaultFixture one;
        VaultFixture batched;
        QList<Note> locals;
        for (int i = 0; i < 4; ++i) {
            Note n = Note::create(QStringLiteral("local %1").arg(i), QStringLiteral("text %1").arg(i));
            n.version = 3;
            locals.append(n);
        }
        locals[3].tombstone = true;
        // Each vault gets its own copies of the same locals, so changes made by one merge path
        // cannot reach the other vault's objects.
        for (VaultFixture *v : {&one, &batched}) {
            QList<NotePtr> copies;
            for (const Note &n : locals)
                copies.append(std::make_shared<Note>(n));
            // Every local starts at version 3; remotes above 3 should win and remotes below should
            // lose.
            v->db->putNotesBulk(copies);
        }
        QList<Note> remotes;
        Note fresh = Note::create(QStringLiteral("fresh"), QStringLiteral("new here"));
        // fresh has id 0 while keepsId below has 500; the final checks show a given id survives
        // the merge and that both paths leave nextId equal.
        fresh.id = 0;
        remotes.append(fresh);
        Note wins = locals[0];
        wins.version = 4;
        wins.body = QStringLiteral("remote text");
        remotes.append(wins); // conflict copy of "text 0"
        Note loses = locals[1];
        loses.version = 2;
        loses.body = QStringLiteral("stale");
        remotes.append(loses);
        // Version 9 beats the local tombstone at version 3, so the note is revived with the new
        // title.
        Note overTombstone = locals[3];
        overTombstone.version = 9;
        overTombstone.tombstone = false;
        overTombstone.title = QStringLiteral("revived");
        remotes.append(overTombstone);
        Note freshAgain = fresh;
        freshAgain.version = 2;
        freshAgain.title = QStringLiteral("fresh, edited");
        remotes.append(freshAgain); // wins over the copy stored earlier in the batch
        Note keepsId = Note::create(QStringLiteral("with id"), QString());
        keepsId.id = 500;
        remotes.append(keepsId);

        QList<NotePtr> conflictsOne;
        for (const Note &r : remotes)
            if (NotePtr c = NoteRepository(*one.db).mergeRemote(r))
                conflictsOne.append(c);
        // The batch must write once: revision rises by exactly one for all six remotes.
        const int revisionBefore = batched.db->revision();
        const QList<NotePtr> conflictsBatched = NoteRepository(*batched.db).mergeRemoteBatch(remotes);
        QCOMPARE(batched.db->revision(), revisionBefore + 1);
        QCOMPARE(conflictsBatched.size(), conflictsOne.size());
        // Both paths produce the same two conflict copies; vaultForm then checks they land
        // identically apart from uuid and times.
        QCOMPARE(conflictsBatched.size(), 2);
        QCOMPARE(vaultForm(*batched.db), vaultForm(*one.db));
        // Equal nextId means both paths allocated ids the same way, which matters for notes merged
        // without an id.
        QCOMPARE(batched.db->nextId(), one.db->nextId());
        // Comparing again after reopening checks the stored records, not only the in-memory ones.
        one.reopen();
        batched.reopen();
        QCOMPARE(vaultForm(*batched.db), vaultForm(*one.db));
        QCOMPARE(batched.db->noteByUuid(fresh.uuid)->title, QStringLiteral("fresh, edited"));
        QCOMPARE(batched.db->noteByUuid(keepsId.uuid)->id, 500);
    }

    // clearDirtyBatch clears the dirty flag of the listed uuids with at most one revision step.
    void clearDirtyBatchWritesOnce()
    {
        VaultFixture v;
        NoteRepository repo(*v.db);
        auto a = std::make_shared<Note>(Note::create(QStringLiteral("a"), QString()));
        auto b = std::make_shared<Note>(Note::create(QStringLiteral("b"), QString()));
        auto c = std::make_shared<Note>(Note::create(QStringLiteral("c"), QString()));
        v.db->putNotesBulk({a, b, c});
        const int revision = v.db->revision();
        // A list naming no stored note writes nothing, so the revision is unchanged.
        repo.clearDirtyBatch({QStringLiteral("none")});
        QCOMPARE(v.db->revision(), revision);
        // Duplicates and unsorted uuids still cost one revision step; b is not listed and stays
        // dirty.
        repo.clearDirtyBatch({c->uuid, a->uuid, c->uuid});
        QCOMPARE(v.db->revision(), revision + 1);
        QVERIFY(!a->dirty && b->dirty && !c->dirty);
        v.reopen();
        QVERIFY(!v.db->noteByUuid(a->uuid)->dirty && v.db->noteByUuid(b->uuid)->dirty);
        // The stored order stays a, b, c as inserted, not the order given to clearDirtyBatch.
        QCOMPARE(v.db->allNotes().first()->uuid, a->uuid);
    }

    void untrustedTargetFailsAtOnce()
    {
        // A fresh device that trusts nobody; it is never bootstrapped.
        SyncDevice d(QStringLiteral("Desk"));
        QSignalSpy status(d.sync.get(), &SyncService::statusStream);
        // The device id is not trusted, so no socket is opened; the state turns to error before
        // the call returns.
        d.sync->connectToTrustedEndpoint(QStringLiteral("127.0.0.1:1"),
                                         QStringLiteral("dev_0123456789abcdef"), QStringLiteral("Kitchen"),
                                         QStringLiteral("LAN"));
        QCOMPARE(d.sync->state(), SyncConnectionState::error);
        QCOMPARE(d.sync->message(), std::optional(QStringLiteral(
                                        "Not paired with Kitchen — discovery is not access. Pair first.")));
        QVERIFY(!d.sync->hasClientConnection());
        // Exactly one status emission, the error, and no last-known peer is stored for a refused
        // target.
        QCOMPARE(status.size(), 1);
        QVERIFY(!d.settings->lastKnownPeer());
    }

    void bootstrapStates()
    {
        SyncDevice hosting(QStringLiteral("Desk"));
        QSignalSpy status(hosting.sync.get(), &SyncService::statusStream);
        QVERIFY(hosting.bootstrap());
        QCOMPARE(hosting.sync->state(), SyncConnectionState::hosting);
        const QString ip = hosting.sync->localIpv4().result().value_or(QStringLiteral("0.0.0.0"));
        QCOMPARE(*hosting.sync->message(), QStringLiteral("Hosting on LAN · %1:%2 · %3 · pair peers to sync")
                                               .arg(ip)
                                               .arg(hosting.port)
                                               .arg(hosting.identity->device().fingerprint()));
        // One bootstrap emits one status.
        QCOMPARE(status.size(), 1);
        QVERIFY(hosting.sync->discovery().isAdvertising());

        // Built with "client" as second argument; the checks show it advertises but does not host.
        SyncDevice client(QStringLiteral("Tablet"), QStringLiteral("client"));
        QVERIFY(client.bootstrap());
        QCOMPARE(client.sync->state(), SyncConnectionState::advertising);
        QCOMPARE(*client.sync->message(),
                 QStringLiteral("Visible on LAN as Tablet · ") + client.identity->device().fingerprint());
        QVERIFY(!client.sync->isHosting());
        QVERIFY(client.sync->discovery().isAdvertising());
        // Nothing listens on the client's port, so a local TCP probe is refused, which proves the
        // client never bound it.
        QTcpSocket probe;
        QSignalSpy failed(&probe, &QAbstractSocket::errorOccurred);
        probe.connectToHost(QHostAddress::LocalHost, quint16(client.port));
        QVERIFY(failed.wait(5000));
        QCOMPARE(probe.error(), QAbstractSocket::ConnectionRefusedError);

        // Bootstrap can run again on the same device; in offline mode it stops hosting and
        // advertising.
        hosting.settings->setSyncMode(QStringLiteral("offline"));
        QVERIFY(hosting.bootstrap());
        QCOMPARE(hosting.sync->state(), SyncConnectionState::offline);
        QCOMPARE(*hosting.sync->message(), QStringLiteral("Offline — local cache only"));
        QCOMPARE(hosting.sync->transport(), QStringLiteral("offline"));
        QVERIFY(!hosting.sync->isHosting());
        QVERIFY(!hosting.sync->discovery().isAdvertising());
    }

    void hostBindFailureKeepsAdvertising()
    {
        SyncDevice d(QStringLiteral("Desk"));
        QTcpServer squatter;
        // The squatter holds the device's port on all IPv4 addresses before bootstrap, so the host
        // bind must fail.
        QVERIFY(squatter.listen(QHostAddress::AnyIPv4, quint16(d.port)));
        // Bootstrap still reports success and falls back to advertising, with the bind error text
        // between the parentheses of the message.
        QVERIFY(d.bootstrap());
        QCOMPARE(d.sync->state(), SyncConnectionState::advertising);
        QVERIFY(d.sync->message()->startsWith(QStringLiteral("Visible on LAN · host bind failed (")));
        QVERIFY(d.sync->message()->endsWith(QStringLiteral(") — can still client-connect")));
        QVERIFY(d.sync->discovery().isAdvertising());
    }

    void refusedConnectionIsAnError()
    {
        SyncDevice d(QStringLiteral("Desk"));
        // absent is never bootstrapped, so nothing listens on its endpoint.
        SyncDevice absent(QStringLiteral("Absent"));
        d.trust(absent);
        d.sync->connectManualTrusted(absent.endpoint(), absent.deviceId(), QStringLiteral("Absent"));
        // The connected state and message are set before the socket outcome is known, and the
        // endpoint is already saved as last-known peer at this point.
        QCOMPARE(d.sync->state(), SyncConnectionState::connected);
        QCOMPARE(*d.sync->message(), QStringLiteral("Connected over manual to Absent · catching up…"));
        QCOMPARE(d.sync->transport(), QStringLiteral("manual"));
        QCOMPARE(d.settings->lastKnownPeer(), std::optional(absent.endpoint()));
        // The refusal arrives later through the event loop, which QTRY keeps spinning until the
        // state turns to error.
        QTRY_COMPARE(d.sync->state(), SyncConnectionState::error);
        QVERIFY2(d.sync->message()->startsWith(QStringLiteral("Sync error: ")),
                 qPrintable(*d.sync->message()));
        QVERIFY(!d.sync->hasClientConnection());
        // A blank host throws synchronously instead of starting an attempt.
        QVERIFY_THROWS_EXCEPTION(
            std::invalid_argument,
            d.sync->connectManualTrusted(QStringLiteral(" "), absent.deviceId(), QString()));
    }

    // However an attempt fails (at once while opening, later, or never
    // answering), it ends in the error state with its reason, no socket is
    // kept, and Easy LAN no longer reports a catch-up as sent.
    void connectionFailuresEndInError_data()
    {
        QTest::addColumn<QString>("target"); // "refused", "unreachable" or "silent"
        QTest::addColumn<bool>("atOnce");
        QTest::addColumn<QString>("message");
        // Nothing listens on absent's endpoint; the refusal comes back from the event loop, so the
        // state is not yet error when the call returns.
        QTest::newRow("refused") << "refused" << false << "Sync error: Connection refused";
        // The broadcast address of the loopback network cannot take a
        // connection: the socket fails while it opens.
        QTest::newRow("unreachable") << "unreachable" << true << "Sync error: Network unreachable";
        // The silent server takes the TCP connection, so only the connect timeout ends this
        // attempt.
        QTest::newRow("handshake never answered") << "silent" << false << "Sync error: Connection timed out";
    }
    void connectionFailuresEndInError()
    {
        QFETCH(QString, target);
        QFETCH(bool, atOnce);
        QFETCH(QString, message);
        SyncDevice d(QStringLiteral("Desk"));
        SyncDevice absent(QStringLiteral("Absent"));
        d.trust(absent);
        QTcpServer silent; // accepts the TCP connection, never answers the handshake
        // Port 0 lets the system choose a free port, read back with serverPort().
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        const QString endpoint = target == QLatin1String("refused") ? absent.endpoint()
                                 : target == QLatin1String("unreachable")
                                     ? QStringLiteral("127.255.255.255:%1").arg(absent.port)
                                     : QStringLiteral("127.0.0.1:%1").arg(silent.serverPort());
        // A 500 ms timeout keeps the silent case well inside the 10 s waits below; its message is
        // "Connection timed out".
        d.sync->setConnectTimeout(std::chrono::milliseconds(500));
        QVERIFY(d.bootstrap());
        // The spy starts after bootstrap, so last() is an emission caused by the connect attempt.
        QSignalSpy status(d.sync.get(), &SyncService::statusStream);
        d.sync->connectManualTrusted(endpoint, absent.deviceId(), QStringLiteral("Absent"));
        // Only the unreachable target fails before connectManualTrusted returns.
        if (atOnce) {
            QCOMPARE(d.sync->state(), SyncConnectionState::error);
            QVERIFY(!d.sync->hasClientConnection());
        }
        QTRY_COMPARE_WITH_TIMEOUT(d.sync->state(), SyncConnectionState::error, 10000);
        QCOMPARE(d.sync->message(), std::optional(message));
        QVERIFY(!d.sync->hasClientConnection());
        QVERIFY(!d.sync->isConnected());
        // A failed attempt clears the stored endpoint and keeps no client socket.
        QVERIFY(!d.sync->endpoint());
        // The last status signal carries the error state as its first argument.
        QCOMPARE(status.last().at(0).value<SyncConnectionState>(), SyncConnectionState::error);
        // The attempt is over, not merely reported: the silent host sees its
        // connection dropped, and the state stays failed afterwards.
        if (target == QLatin1String("silent")) {
            QTRY_VERIFY_WITH_TIMEOUT(silent.hasPendingConnections(), 10000);
            QTcpSocket *accepted = silent.nextPendingConnection();
            QTRY_COMPARE_WITH_TIMEOUT(accepted->state(), QAbstractSocket::UnconnectedState, 10000);
        }
        QCOMPARE(d.sync->state(), SyncConnectionState::error);

        // Easy LAN retries the last-known peer, waits for that attempt to
        // fail, and then tells how to reach this device instead.
        QFuture<QString> text = d.sync->easyLanCatchUp();
        // The 20 s wait covers the retry of the last-known peer plus its own failure before the
        // hosting text comes back.
        QTRY_VERIFY_WITH_TIMEOUT(text.isFinished(), 20000);
        QVERIFY2(text.result().startsWith(QStringLiteral("Hosting for Easy LAN at ")),
                 qPrintable(text.result()));
        // The retry leaves no client socket behind.
        QVERIFY(!d.sync->hasClientConnection());
    }

    void pairedDevicesConverge()
    {
        PairedDevices p;
        p.host.write(QStringLiteral("host one"), QStringLiteral("a"));
        // gone is tombstoned before any sync; it still travels, and the peer stores it as a
        // tombstone.
        const NotePtr gone = p.host.write(QStringLiteral("host gone"));
        p.host.notes->softDelete(gone->uuid);
        p.host.write(QStringLiteral("host two"));
        p.peer.write(QStringLiteral("peer one"));
        p.peer.write(QStringLiteral("peer two"));
        QVERIFY(p.start());
        // The spy starts before connect so no catch-up report is missed.
        QSignalSpy peerReports(p.peer.sync.get(), &SyncService::catchUpStream);
        p.connect();
        QCOMPARE(*p.peer.sync->message(),
                 QStringLiteral("Connected over manual to Study Desktop · catching up…"));
        QTRY_VERIFY2(p.converged(), qPrintable(p.describe()));
        // Four live notes: host one, host two, peer one, peer two; the tombstoned note is not
        // live.
        QCOMPARE(p.host.liveNotes().size(), 4);
        QVERIFY(p.peer.db->noteByUuid(gone->uuid)->tombstone);
        QVERIFY(p.peer.sync->isVerified());
        QCOMPARE(p.peer.sync->state(), SyncConnectionState::connected);
        // The host stays in the hosting state while a client is attached; isConnected reports the
        // link itself.
        QCOMPARE(p.host.sync->state(), SyncConnectionState::hosting);
        QVERIFY(p.host.sync->isConnected());
        QVERIFY(!peerReports.isEmpty());
        // "3 notes" counts all three host notes, the tombstoned one included.
        QCOMPARE(peerReports.last()[0].value<CatchUpReport>().message,
                 QStringLiteral("Caught up 3 notes from Study Desktop"));
        // The peer remembers the host's device id along with the last-known peer.
        QCOMPARE(p.peer.settings->lastKnownPeerDeviceId(), std::optional(p.host.deviceId()));

        // Live writes travel both ways and come back acknowledged.
        const NotePtr fromHost = p.host.write(QStringLiteral("live from host"));
        const NotePtr fromPeer = p.peer.write(QStringLiteral("live from peer"));
        QTRY_VERIFY2(p.converged(), qPrintable(p.describe()));
        QVERIFY(p.peer.db->noteByUuid(fromHost->uuid));
        QVERIFY(p.host.db->noteByUuid(fromPeer->uuid));

        // A catch-up while connected sends to the connected peer.
        QFuture<QString> catchUp = p.peer.sync->easyLanCatchUp();
        // The catch-up finishes while the peer is connected and names the connected peer.
        QTRY_VERIFY(catchUp.isFinished());
        QCOMPARE(catchUp.result(),
                 QStringLiteral("Catch-up sent to Study Desktop · packages & notes included"));
        QTRY_VERIFY2(p.converged(), qPrintable(p.describe()));
    }

    void concurrentEditEndsWithOneWinner()
    {
        PairedDevices p;
        const NotePtr original = p.host.write(QStringLiteral("shared"), QStringLiteral("first words"));
        QVERIFY(p.start());
        p.connect();
        // Waits for the shared note to reach the peer and for the host to see its client, so both
        // edits below start from the same version.
        QTRY_VERIFY2(p.converged() && p.peer.db->noteByUuid(original->uuid), qPrintable(p.describe()));
        QTRY_VERIFY(p.host.sync->isConnected());

        // Both edit the same version before either hears of the other.
        const NotePtr onHost = p.host.db->noteByUuid(original->uuid);
        const NotePtr onPeer = p.peer.db->noteByUuid(original->uuid);
        onHost->body = QStringLiteral("host words");
        p.host.notes->upsert(onHost);
        onPeer->body = QStringLiteral("peer words");
        p.peer.notes->upsert(onPeer);
        // Equal versions leave the modification time to decide; the peer's edit is later, so it
        // must win.
        QCOMPARE(onHost->version, onPeer->version);
        QVERIFY(onPeer->modifiedAt > onHost->modifiedAt);

        // The host ends with the peer's text and exactly one dirty note, which the checks below
        // find to be the conflict copy holding the host's losing text.
        QTRY_VERIFY(onHost->body == QStringLiteral("peer words") && p.host.dirtyCount() == 1);
        QCOMPARE(onPeer->body, QStringLiteral("peer words"));
        NotePtr copy;
        // Keeps the last conflict note in stored order; the dirty count above allows only one new
        // note on the host.
        for (const auto &n : p.host.db->allNotes())
            if (n->noteKind() == NoteKind::Conflict)
                copy = n;
        QVERIFY(copy);
        QVERIFY(copy->body.endsWith(QStringLiteral("\n\nhost words")));
        // conflict_of links the copy back to the uuid of the note that lost the edit.
        QCOMPARE(copy->fields.get(QStringLiteral("conflict_of")), std::optional(original->uuid));

        // The copy reaches the peer with the next dump; then both agree.
        p.host.sync->pushFullNoteDump();
        // converged() needs the host's dirty count at zero, so the copy must be sent and
        // acknowledged.
        QTRY_VERIFY2(p.converged(), qPrintable(p.describe()));
        QVERIFY(p.peer.db->noteByUuid(copy->uuid));
        // Two live notes: the shared note and its conflict copy.
        QCOMPARE(p.peer.liveNotes().size(), 2);
    }

    void lostConnectionLosesNothing()
    {
        PairedDevices p;
        p.host.write(QStringLiteral("before"));
        QVERIFY(p.start());
        p.connect();
        QTRY_VERIFY2(p.converged() && p.peer.liveNotes().size() == 1, qPrintable(p.describe()));

        // The host drops the link; the peer keeps hosting and reports "Peer disconnected" rather
        // than an error.
        p.host.sync->disconnect();
        QTRY_COMPARE(*p.peer.sync->message(), QStringLiteral("Peer disconnected"));
        QCOMPARE(p.peer.sync->state(), SyncConnectionState::hosting);
        const NotePtr whileApartPeer = p.peer.write(QStringLiteral("written while apart on the peer"));
        const NotePtr whileApartHost = p.host.write(QStringLiteral("written while apart on the host"));
        // No socket is left between them that could carry an acknowledgement.
        QTRY_COMPARE(p.peer.sync->hostClientCount(), 0);
        QCOMPARE(p.host.sync->hostClientCount(), 0);
        QVERIFY(!p.host.sync->hasClientConnection() && !p.peer.sync->hasClientConnection());
        // Neither write can be acknowledged, so both stay dirty until the devices meet again.
        QVERIFY(whileApartPeer->dirty && whileApartHost->dirty);

        // The next bootstrap reconnects to the last-known peer.
        QVERIFY(p.host.bootstrap());
        QVERIFY(p.peer.bootstrap());
        // The peer is connected as soon as bootstrap returns, because bootstrap reuses the saved
        // peer.
        QCOMPARE(p.peer.sync->state(), SyncConnectionState::connected);
        QTRY_VERIFY2(p.converged(), qPrintable(p.describe()));
        // Three live notes: the one from before and one written on each side while apart.
        QCOMPARE(p.host.liveNotes().size(), 3);
    }

    // One device deletes a note while the other, out of reach, edits it;
    // when they meet the later change wins on both. A delete that wins over
    // the edit leaves the edited text in a conflict copy where it was typed.
    void editRacingADelete_data()
    {
        QTest::addColumn<bool>("deleteLast");
        QTest::newRow("the later edit revives the note") << false;
        QTest::newRow("the later delete wins, the edit is kept in a copy") << true;
    }
    void editRacingADelete()
    {
        QFETCH(bool, deleteLast);
        PairedDevices p;
        const QString uuid = p.host.write(QStringLiteral("shared"), QStringLiteral("first text"))->uuid;
        QVERIFY(p.start());
        p.connect();
        // Both sides must hold the same version before the link drops, so each change below raises
        // it from the same number.
        QTRY_VERIFY2(p.converged() && p.peer.liveNotes().size() == 1, qPrintable(p.describe()));
        p.host.sync->disconnect();
        // The link is gone on both sides before the racing changes, so neither change is sent
        // early.
        QTRY_COMPARE(p.peer.sync->hostClientCount(), 0);
        QTRY_COMPARE(*p.peer.sync->message(), QStringLiteral("Peer disconnected"));
        // softDelete returns the number of notes it tombstoned, here the single shared note.
        const auto deleteOnHost = [&] { QCOMPARE(p.host.notes->softDelete(uuid), 1); };
        const auto editOnPeer = [&] {
            NotePtr n = p.peer.db->noteByUuid(uuid);
            n->body = QStringLiteral("edited on the peer");
            p.peer.notes->upsert(n);
        };
        // Both changes raise the version to the same number, so the later
        // modification time decides; the second waits for the clock to move.
        const auto lastStamp = [&] {
            return std::max(p.host.db->noteByUuid(uuid)->modifiedAt, p.peer.db->noteByUuid(uuid)->modifiedAt);
        };
        if (deleteLast) {
            editOnPeer();
            // Polls until the clock passes both stored stamps, so the second change gets a
            // strictly later modifiedAt; equal stamps would not decide the race.
            QTRY_VERIFY(isotime::now() > lastStamp());
            deleteOnHost();
        } else {
            deleteOnHost();
            QTRY_VERIFY(isotime::now() > lastStamp());
            editOnPeer();
        }
        // Equal versions confirm that only the modification time can settle the result.
        QCOMPARE(p.host.db->noteByUuid(uuid)->version, p.peer.db->noteByUuid(uuid)->version);

        QVERIFY(p.host.bootstrap());
        QVERIFY(p.peer.bootstrap());
        if (!deleteLast) {
            QTRY_VERIFY2(p.converged(), qPrintable(p.describe()));
            for (const SyncDevice *d : {&p.host, &p.peer}) {
                const NotePtr n = d->db->noteByUuid(uuid);
                QVERIFY(!n->tombstone);
                QCOMPARE(n->body, QStringLiteral("edited on the peer"));
                // One note in each vault: when the edit wins no conflict copy is made.
                QCOMPARE(d->db->noteCount(), 1);
            }
            return;
        }
        QTRY_VERIFY2(p.host.db->noteByUuid(uuid)->tombstone && p.peer.db->noteByUuid(uuid)->tombstone,
                     qPrintable(p.describe()));
        // The host holds only the tombstone; the peer holds the tombstone plus the conflict copy,
        // its only live note.
        QCOMPARE(p.host.db->noteCount(), 1);
        QCOMPARE(p.peer.db->noteCount(), 2);
        const QMap<QString, QString> copies = p.peer.liveNotes();
        QCOMPARE(copies.size(), 1);
        const NotePtr copy = p.peer.db->noteByUuid(copies.firstKey());
        QCOMPARE(copy->noteKind(), NoteKind::Conflict);
        QVERIFY2(copy->body.endsWith(QStringLiteral("\n\nedited on the peer")), qPrintable(copy->body));
        // The copy's body ends with the text typed on the peer and it points back at the deleted
        // note.
        QCOMPARE(copy->fields.value(QStringLiteral("conflict_of")), uuid);
    }

    void easyLanWithoutPeersExplainsHowToReachThisDevice()
    {
        SyncDevice d(QStringLiteral("Desk"));
        // Starts offline with no known peer; easyLanCatchUp switches the mode to lan and hosts.
        d.settings->setSyncMode(QStringLiteral("offline"));
        QFuture<QString> text = d.sync->easyLanCatchUp();
        QTRY_VERIFY_WITH_TIMEOUT(text.isFinished(), 15000);
        const std::optional<QString> ip = d.sync->localIpv4().result();
        const QString addr =
            ip ? *ip + QStringLiteral(":%1").arg(d.port) : QStringLiteral("port %1").arg(d.port);
        QCOMPARE(text.result(),
                 QStringLiteral("Hosting for Easy LAN at ") + addr +
                     QStringLiteral(". On the other device: Settings → Manual host → ") + addr +
                     QStringLiteral(" → Trust & Connect (or Scan LAN if both are on real Wi‑Fi, "
                                    "not WSL-only)."));
        QCOMPARE(d.settings->syncMode(), QStringLiteral("lan"));
        QCOMPARE(d.sync->state(), SyncConnectionState::hosting);
        // With no peer found, the device keeps hosting and says so.
        QCOMPARE(*d.sync->message(), QStringLiteral("No other devices on LAN"));
    }
};

// QTEST_GUILESS_MAIN provides a core application event loop, which the sockets, signal spies and
// QTRY waits depend on.
QTEST_GUILESS_MAIN(TestSyncService)
#include "tst_syncservice.moc"
