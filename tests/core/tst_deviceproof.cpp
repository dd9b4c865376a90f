/*
 * Checks that devices in a sync vault prove their identity before notes move. It tests Ed25519
 * signing keys against fixed vectors, and trust-on-first-use pinning of a peer's public key inside
 * its pairing. It also tests the challenge/response in which each side signs a transcript of its
 * role, both device ids, the vault id and both nonces. Real SyncDevice pairs sync with each other,
 * while RawSyncPeer (a raw client) and FakeSyncHost (a fake host) hand-build protocol messages to
 * pose as the other side. Every refusal must leave pins, notes and hosting state as they were.
 */
#include "fakesynchost.h"
#include "rawsyncpeer.h"
#include "services/signingkey.h"
#include "sync/synchost.h"
#include "sync/syncproof.h"
#include "syncdevice.h"

#include <QSignalSpy>
#include <QTest>

using namespace tallowick;
using namespace std::chrono_literals;

namespace {

// Ed25519 key pairs and signatures published with the algorithm.
const QString kSeedA = QStringLiteral("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");
// Public key that belongs to kSeedA; the vector test checks that publicKeyHex() derives exactly
// this string from the seed.
const QString kPublicA = QStringLiteral("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
const QString kSeedB = QStringLiteral("4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb");
const QString kPublicB = QStringLiteral("3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c");

// Status the host shows when a client using the laptop's device id fails its proof.
const QString kRefusedLaptop =
    QStringLiteral("Refused a device claiming to be Kitchen Laptop — failed identity proof");
// Status the laptop shows when whoever answers its hello fails the host's proof.
const QString kRejectedHost = QStringLiteral("Rejected peer — failed identity proof");

// Two paired devices of one vault: `host` hosts, `laptop` connects to it.
struct PairedDevices
{
    // The hosting device; the laptop below is built inside its vault.
    SyncDevice host{QStringLiteral("Study Desktop")};
    // Built from the host's vault, so both devices send the same vaultId in hello and in the proof
    // transcripts.
    SyncDevice laptop{QStringLiteral("Kitchen Laptop"), QString(), host.identity->vault()};

    // Mutual trust is set up before any connection, but no key is pinned yet, so the first sync is
    // the one that pins.
    PairedDevices()
    {
        host.trust(laptop);
        laptop.trust(host);
    }
    // Connects manually, naming the host's device id and name as the identity the laptop expects
    // to reach.
    void connect() { laptop.sync->connectManualTrusted(host.endpoint(), host.deviceId(), host.deviceName()); }
    QString vaultId() const { return host.identity->vault().vaultId; }
    // The note has arrived on the host and the laptop has verified the host.
    bool arrived(const NotePtr &note) const
    {
        // Both conditions are needed, because a note can reach the host before the laptop has
        // checked the host's proof.
        return host.db->noteByUuid(note->uuid) && laptop.sync->isVerified();
    }
};

SigningKey keyOf(const QString &seedHex)
{
    // Dereferenced without a check; only the fixed seeds above are passed, and the vector test
    // shows they parse.
    return *SigningKey::fromSeedHex(seedHex);
}

QString textAt(const boost::json::object &o, const char *key)
{
    const auto *v = o.if_contains(key);
    // A missing key or a non-string value gives an empty string rather than throwing, so an absent
    // field fails a comparison cleanly.
    return v && v->is_string() ? json::toQString(v->get_string()) : QString();
}

QStringList keysOf(const boost::json::object &o)
{
    QStringList keys;
    // A boost::json::object keeps insertion order, so comparing this list also checks the order in
    // which the fields were sent.
    for (const auto &kv : o)
        keys.append(QString::fromUtf8(kv.key().data(), qsizetype(kv.key().size())));
    return keys;
}

} // namespace

class TestDeviceProof : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a seed with its expected public key, a message, the expected signature over
    // it, and the key's short display code.
    void signingKeyFollowsThePublishedVectors_data()
    {
        QTest::addColumn<QString>("seed");
        QTest::addColumn<QString>("publicKey");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("signature");
        QTest::addColumn<QString>("shortCode");
        QTest::newRow("empty message")
            << kSeedA << kPublicA << QByteArray()
            << QStringLiteral("e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e06522490155"
                              "5fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b")
            << QStringLiteral("21FE 31DF A154 A261");
        // A one-byte message, so signing is checked on non-empty input as well.
        QTest::newRow("one byte") << kSeedB << kPublicB << QByteArray("\x72", 1)
                                  << QStringLiteral(
                                         "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da"
                                         "085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00")
                                  << QStringLiteral("39F7 13D0 A644 253F");
    }
    void signingKeyFollowsThePublishedVectors()
    {
        QFETCH(QString, seed);
        QFETCH(QString, publicKey);
        QFETCH(QByteArray, message);
        QFETCH(QString, signature);
        QFETCH(QString, shortCode);
        // fromSeedHex returns an empty optional on bad input, which is why it is checked before it
        // is dereferenced.
        const auto key = SigningKey::fromSeedHex(seed);
        QVERIFY(key);
        QCOMPARE(key->publicKeyHex(), publicKey);
        // Ed25519 signing is deterministic, so the exact signature hex can be compared and not
        // just verified.
        QCOMPARE(key->signHex(message), signature);
        QVERIFY(SigningKey::verifyHex(publicKey, message, signature));
        // Appending one byte to the message must break verification.
        QVERIFY(!SigningKey::verifyHex(publicKey, message + "x", signature));
        // Checks the signature against the other row's public key, which must fail.
        QVERIFY(!SigningKey::verifyHex(publicKey == kPublicA ? kPublicB : kPublicA, message, signature));
        // The short code is four groups of four uppercase hex digits, e.g. "21FE 31DF A154 A261"
        // for kPublicA.
        QCOMPARE(SigningKey::shortCode(publicKey), shortCode);
        // 62 hex digits is a 31-byte seed, one byte short, and must be rejected.
        QVERIFY(!SigningKey::fromSeedHex(seed.left(62)));
        // 126 hex digits is a 63-byte signature, one byte short of 64, and must not verify.
        QVERIFY(!SigningKey::verifyHex(publicKey, message, signature.left(126)));
    }

    void pinningIsTrustOnFirstUse()
    {
        SyncDevice desk(QStringLiteral("Desk"));
        SyncDevice other(QStringLiteral("Other"));
        // A key cannot be pinned for a device that has no pairing yet.
        QVERIFY(!desk.identity->pinPeerKey(other.deviceId(), kPublicA)); // not paired
        desk.trust(other);
        const DevicePairing fresh = *desk.identity->pairingFor(other.deviceId());
        // A fresh pairing carries no key, so its code is empty.
        QCOMPARE(IdentityService::pinnedKeyCode(fresh), QString());
        QVERIFY(!desk.identity->pinPeerKey(other.deviceId(), QStringLiteral("not a key")));
        // Uppercase hex is accepted; the next checks show it is stored in the lowercase form of
        // kPublicA.
        QVERIFY(desk.identity->pinPeerKey(other.deviceId(), kPublicA.toUpper()));
        // A pinned key is never replaced by another one.
        QVERIFY(!desk.identity->pinPeerKey(other.deviceId(), kPublicB));
        QCOMPARE(desk.identity->pinnedKeyFor(other.deviceId()), kPublicA);
        QCOMPARE(IdentityService::pinnedKeyCode(*desk.identity->pairingFor(other.deviceId())),
                 QStringLiteral("21FE 31DF A154 A261"));
        // Stored with the pairing: the next start reads it back.
        IdentityService reread(desk.db->prefs());
        reread.init(QStringLiteral("Desk"), QStringLiteral("desktop"));
        QCOMPARE(reread.pinnedKeyFor(other.deviceId()), kPublicA);
        QCOMPARE(reread.signKeyHex(), desk.identity->signKeyHex());
        // Revoking forgets the key; pairing again starts without one.
        desk.identity->revokePeer(other.deviceId());
        QCOMPARE(desk.identity->pinnedKeyFor(other.deviceId()), QString());
        desk.trust(other);
        QCOMPARE(desk.identity->pinnedKeyFor(other.deviceId()), QString());
        QVERIFY(desk.identity->pinPeerKey(other.deviceId(), kPublicB));
    }

    void firstSyncPinsBothKeysAndLaterOnesProveThem()
    {
        PairedDevices p;
        // bootstrap() starts hosting; the spy then records any proofFailed emitted during both
        // connections.
        QVERIFY(p.host.bootstrap());
        QSignalSpy refused(&p.host.sync->host(), &SyncHost::proofFailed);
        const NotePtr first = p.laptop.write(QStringLiteral("first"));
        p.connect();
        QTRY_VERIFY(p.arrived(first));
        // Neither side had a pin before, so this first sync pins each device's key on the other.
        QCOMPARE(p.host.identity->pinnedKeyFor(p.laptop.deviceId()), p.laptop.identity->signKeyHex());
        QCOMPARE(p.laptop.identity->pinnedKeyFor(p.host.deviceId()), p.host.identity->signKeyHex());
        QCOMPARE(IdentityService::pinnedKeyCode(*p.host.identity->pairingFor(p.laptop.deviceId())),
                 p.laptop.identity->ownKeyCode());
        // 19 = four groups of four hex digits plus three separating spaces.
        QCOMPARE(p.laptop.identity->ownKeyCode().size(), 19);

        // From now on both sides prove themselves, and still sync.
        p.laptop.sync->disconnect({.keepAdvertising = true, .keepHost = true});
        // Waits for the host to drop the old client, so the next connect is a fresh handshake with
        // proofs on both sides.
        QTRY_COMPARE(p.host.sync->hostClientCount(), 0);
        const NotePtr second = p.laptop.write(QStringLiteral("second"));
        const NotePtr fromHost = p.host.write(QStringLiteral("from the host"));
        p.connect();
        // Notes flow both ways, showing that proofs against pinned keys pass in each direction.
        QTRY_VERIFY(p.arrived(second) && p.laptop.db->noteByUuid(fromHost->uuid));
        QVERIFY(refused.isEmpty());
        QCOMPARE(p.laptop.sync->state(), SyncConnectionState::connected);
        QVERIFY(p.host.sync->message()->startsWith(QStringLiteral("Caught up")));
    }

    // A raw client copying the laptop's device id (it is in every
    // announcement) against a host that has pinned the laptop's key.
    void impersonationIsRefused_data()
    {
        // The hello's signKey is the laptop's real public key, kPublicB, or left out.
        QTest::addColumn<QString>("signKey"); // "laptop", "other" or none
        // Empty means no auth_proof is sent at all; "empty" sends one without a signature field.
        QTest::addColumn<QString>("proof");   // how the answer to the challenge is made
        // Milliseconds the host waits for the proof after its challenge.
        QTest::addColumn<int>("deadlineMs");
        // Events the raw client expects, in order; a hello that fails before any challenge gets
        // only "error".
        QTest::addColumn<QStringList>("events");
        const QStringList refusedAtOnce{QStringLiteral("error")};
        const QStringList refusedAfterChallenge{QStringLiteral("auth_challenge"), QStringLiteral("error")};
        // The host has pinned the laptop's key, so a hello with no key or a different key is
        // refused before any challenge.
        QTest::newRow("hello without a key") << QString() << QString() << 5000 << refusedAtOnce;
        QTest::newRow("another key") << QStringLiteral("other") << QString() << 5000 << refusedAtOnce;
        // A 300 ms deadline lets the no-proof row time out quickly.
        QTest::newRow("laptop key, no proof in time")
            << QStringLiteral("laptop") << QString() << 300 << refusedAfterChallenge;
        QTest::newRow("laptop key, proof by another key")
            << QStringLiteral("laptop") << QStringLiteral("other key") << 5000 << refusedAfterChallenge;
        QTest::newRow("laptop key, replayed proof of an old connection")
            << QStringLiteral("laptop") << QStringLiteral("old nonces") << 5000 << refusedAfterChallenge;
        QTest::newRow("laptop key, proof made for another host")
            << QStringLiteral("laptop") << QStringLiteral("other host") << 5000 << refusedAfterChallenge;
        QTest::newRow("laptop key, proof without a signature")
            << QStringLiteral("laptop") << QStringLiteral("empty") << 5000 << refusedAfterChallenge;
        // The same exchange with the laptop's own key gets in: the refusals
        // above are the proof's doing.
        QTest::newRow("the laptop itself")
            << QStringLiteral("laptop") << QStringLiteral("right") << 5000
            << QStringList{"auth_challenge", "hello_ack", "sync_request", "note_ack"};
    }
    void impersonationIsRefused()
    {
        QFETCH(QString, signKey);
        QFETCH(QString, proof);
        QFETCH(int, deadlineMs);
        QFETCH(QStringList, events);
        PairedDevices p;
        // Pinning the laptop's key before anything connects means a hello using its device id must
        // be followed by a valid proof.
        QVERIFY(p.host.identity->pinPeerKey(p.laptop.deviceId(), p.laptop.identity->signKeyHex()));
        p.host.sync->host().setProofDeadline(std::chrono::milliseconds(deadlineMs));
        // Refused rows expect only a challenge and an error, so this note must never be sent to
        // the impostor.
        p.host.write(QStringLiteral("secret"), QStringLiteral("must not leak"));
        QVERIFY(p.host.bootstrap());
        // Read now, because a refusal later replaces the host's message.
        const QString hostingMessage = *p.host.sync->message();
        const bool accepted = proof == QLatin1String("right");

        RawSyncPeer raw;
        QVERIFY(raw.open(p.host.port));
        // The client's own nonce, which the host must sign into its hello_ack proof.
        const QString nonce = syncproof::freshNonce();
        boost::json::object hello;
        hello.emplace("deviceId", json::fromQString(p.laptop.deviceId()));
        hello.emplace("deviceName", "Kitchen Laptop");
        hello.emplace("vaultId", json::fromQString(p.vaultId()));
        // Copies the laptop's fingerprint as well, so only the signing-key proof can tell the
        // impostor apart.
        hello.emplace("fingerprint", json::fromQString(p.laptop.identity->device().fingerprint()));
        hello.emplace("appVersion", "2.0.0-alpha.1");
        if (signKey == QLatin1String("laptop"))
            hello.emplace("signKey", json::fromQString(p.laptop.identity->signKeyHex()));
        else if (signKey == QLatin1String("other"))
            hello.emplace("signKey", json::fromQString(kPublicB));
        hello.emplace("nonce", json::fromQString(nonce));
        raw.send("hello", hello);
        // Sent before the proof, as a client sends its sync request.
        const Note planted = Note::create(QStringLiteral("planted"), QStringLiteral("by the impostor"));
        // The planted note lets the test see whether the host acts on data before the proof:
        // refused rows expect it absent, and the accepted row expects it stored.
        raw.send("note_upserted", planted.toJson());

        // Only rows that expect a challenge answer one.
        if (events.first() == QLatin1String("auth_challenge")) {
            QTRY_VERIFY(!raw.texts.isEmpty());
            QCOMPARE(raw.events().first(), QStringLiteral("auth_challenge"));
            // Event 0 is auth_challenge, and its nonce is the value the client's transcript must
            // sign.
            const QString hostNonce = textAt(raw.data(0), "nonce");
            QVERIFY(syncproof::isNonce(hostNonce));
            const QString hostId = p.host.deviceId();
            // Client-role transcript over the laptop id, the named host id, the vault, the client
            // nonce and a host nonce; the rows below change one input each.
            const auto transcript = [&](const QString &forHost, const QString &hostNonceSigned) {
                return syncproof::transcript(syncproof::Role::client, p.laptop.deviceId(), forHost,
                                             p.vaultId(), nonce, hostNonceSigned);
            };
            const SigningKey &laptopKey = *p.laptop.identity->signingKey();
            QString signature;
            if (proof == QLatin1String("right"))
                signature = laptopKey.signHex(transcript(hostId, hostNonce));
            else if (proof == QLatin1String("other key"))
                signature = keyOf(kSeedB).signHex(transcript(hostId, hostNonce));
            else if (proof == QLatin1String("old nonces"))
                signature = laptopKey.signHex(transcript(hostId, syncproof::freshNonce()));
            else if (proof == QLatin1String("other host"))
                signature = laptopKey.signHex(transcript(QStringLiteral("dev_0000000000000000"), hostNonce));
            // The no-proof row sends nothing and relies on the deadline to end the connection.
            if (!proof.isEmpty()) {
                boost::json::object answer;
                // The "empty" row sends auth_proof with no signature field at all.
                if (proof != QLatin1String("empty"))
                    answer.emplace("signature", json::fromQString(signature));
                raw.send("auth_proof", answer);
            }
        }
        if (accepted) {
            // A single note_ack means the planted note, sent before the proof, was applied once
            // verification passed.
            QTRY_COMPARE(raw.indicesOf(QStringLiteral("note_ack")).size(), 1);
            QCOMPARE(raw.events(), events);
            QVERIFY(p.host.db->noteByUuid(planted.uuid));
            // Exactly one note, the planted one, came in from the peer.
            QCOMPARE(*p.host.sync->message(), QStringLiteral("Caught up 1 note from peer"));
            // Event 1 is hello_ack, which carries the host's own key, nonce and proof.
            const auto ack = raw.data(1);
            QCOMPARE(keysOf(ack),
                     (QStringList{"deviceId", "vaultId", "fingerprint", "signKey", "nonce", "proof"}));
            // The host's proof must verify under a host-role transcript that uses the client's
            // nonce and the host's nonce from the ack.
            QVERIFY(SigningKey::verifyHex(textAt(ack, "signKey"),
                                          syncproof::transcript(syncproof::Role::host, p.laptop.deviceId(),
                                                                p.host.deviceId(), p.vaultId(), nonce,
                                                                textAt(ack, "nonce")),
                                          textAt(ack, "proof")));
            return;
        }
        // Refusal closes the socket, so the test waits for that before checking the events.
        QTRY_VERIFY(raw.closed);
        QCOMPARE(raw.events(), events);
        // The last event is the error, and its payload gives only a fixed reason string.
        QCOMPARE(json::compact(raw.data(events.size() - 1)),
                 std::string("{\"reason\":\"untrusted_or_wrong_vault\"}"));
        QVERIFY(!p.host.db->noteByUuid(planted.uuid));
        QCOMPARE(*p.host.sync->message(), kRefusedLaptop);
        // Refusing one client leaves the host hosting for others.
        QCOMPARE(p.host.sync->state(), SyncConnectionState::hosting);
        QVERIFY(hostingMessage.startsWith(QStringLiteral("Hosting on LAN")));
        // The refusal changed nothing about the pairing.
        QCOMPARE(p.host.identity->pinnedKeyFor(p.laptop.deviceId()), p.laptop.identity->signKeyHex());
        // The refused client is also removed from the host's client count.
        QTRY_COMPARE(p.host.sync->hostClientCount(), 0);
    }

    // A fake host answering the laptop's hello in the name of its paired
    // host, whose key the laptop has pinned.
    void fakeHostGetsNoDump_data()
    {
        // "stranger" is a device the laptop trusts under its own id, but its key was never pinned.
        QTest::addColumn<QString>("answerAs"); // "host" or "stranger" (trusted, never pinned)
        QTest::addColumn<QString>("signKey");  // "host", "other" or none
        QTest::addColumn<QString>("proof");    // "host", "other", "garbage" or none
        // Whether the laptop has pinned the real host's key before connecting.
        QTest::addColumn<bool>("hostPinned");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("no key") << "host" << QString() << QString() << true << false;
        QTest::newRow("the host's key, no proof") << "host"
                                                  << "host" << QString() << true << false;
        QTest::newRow("the host's key, proof by another key") << "host"
                                                              << "host"
                                                              << "other" << true << false;
        QTest::newRow("the host's key, unreadable proof") << "host"
                                                          << "host"
                                                          << "garbage" << true << false;
        QTest::newRow("another key with its own proof") << "host"
                                                        << "other"
                                                        << "other" << true << false;
        // The answer comes from a trusted device with a different id, not the host the laptop
        // asked for, so it is refused even without key checks.
        QTest::newRow("another trusted device answers instead")
            << "stranger" << QString() << QString() << true << false;
        // On first sight kPublicB is claimed, but the proof is made with the host's key, so it
        // does not verify against the claimed key.
        QTest::newRow("first sight, key with a wrong proof") << "host"
                                                             << "other"
                                                             << "host" << false << false;
        QTest::newRow("the host's key and its proof") << "host"
                                                      << "host"
                                                      << "host" << true << true;
        QTest::newRow("first sight, key and its proof") << "host"
                                                        << "other"
                                                        << "other" << false << true;
    }
    void fakeHostGetsNoDump()
    {
        QFETCH(QString, answerAs);
        QFETCH(QString, signKey);
        QFETCH(QString, proof);
        QFETCH(bool, hostPinned);
        QFETCH(bool, accepted);
        PairedDevices p;
        const QString strangerId = QStringLiteral("dev_fa4e000000000000");
        // Trusts the stranger manually, so the refusal in that row comes from the identity check,
        // not from missing trust.
        p.laptop.identity->trustPeerManual(strangerId, QStringLiteral("Old Tablet"),
                                           QStringLiteral("F00D00"));
        if (hostPinned)
            QVERIFY(p.laptop.identity->pinPeerKey(p.host.deviceId(), p.host.identity->signKeyHex()));
        // A note only the laptop holds; it must stay dirty, and so unsent, whenever the host is
        // refused.
        const NotePtr local = p.laptop.write(QStringLiteral("laptop only"));
        FakeSyncHost fake;
        // The laptop dials the fake endpoint but expects the real host's id and name.
        p.laptop.sync->connectManualTrusted(fake.endpoint(), p.host.deviceId(), p.host.deviceName());
        // The laptop sends hello and sync_request without waiting for the ack, so both have
        // arrived before the fake answers.
        QTRY_COMPARE(fake.received.size(), 2);
        QCOMPARE(fake.events(), (QStringList{"hello", "sync_request"}));
        const auto hello = RawSyncPeer::envelope(fake.received[0]).at("data").as_object();
        QCOMPARE(keysOf(hello), (QStringList{"deviceId", "deviceName", "vaultId", "fingerprint", "appVersion",
                                             "signKey", "nonce"}));
        QCOMPARE(textAt(hello, "signKey"), p.laptop.identity->signKeyHex());
        const QString clientNonce = textAt(hello, "nonce");
        QVERIFY(syncproof::isNonce(clientNonce));

        const QString answeringId = answerAs == QLatin1String("host") ? p.host.deviceId() : strangerId;
        const QString hostNonce = syncproof::freshNonce();
        // Host-role transcript naming whichever id answers, so a proof signed with the right key
        // still fails for the stranger.
        const QByteArray transcript = syncproof::transcript(syncproof::Role::host, p.laptop.deviceId(),
                                                            answeringId, p.vaultId(), clientNonce, hostNonce);
        boost::json::object ack;
        ack.emplace("deviceId", json::fromQString(answeringId));
        ack.emplace("vaultId", json::fromQString(p.vaultId()));
        // The same fingerprint string the stranger was trusted with.
        ack.emplace("fingerprint", "F00D00");
        if (signKey == QLatin1String("host"))
            ack.emplace("signKey", json::fromQString(p.host.identity->signKeyHex()));
        else if (signKey == QLatin1String("other"))
            ack.emplace("signKey", json::fromQString(kPublicB));
        ack.emplace("nonce", json::fromQString(hostNonce));
        if (proof == QLatin1String("host"))
            ack.emplace("proof", json::fromQString(p.host.identity->signingKey()->signHex(transcript)));
        else if (proof == QLatin1String("other"))
            ack.emplace("proof", json::fromQString(keyOf(kSeedB).signHex(transcript)));
        else if (proof == QLatin1String("garbage"))
            ack.emplace("proof", "zz");
        // Watches the laptop's socket so the test can see the laptop hang up after a failed proof.
        QSignalSpy closed(fake.client, &QWebSocket::disconnected);
        fake.send("hello_ack", ack);
        if (accepted) {
            // A note_batch as the third event shows that the laptop sends its notes only after the
            // host's proof has passed.
            QTRY_COMPARE(fake.events().size(), 3);
            QCOMPARE(fake.events().last(), QStringLiteral("note_batch"));
            QVERIFY(p.laptop.sync->isVerified());
            QCOMPARE(p.laptop.identity->pinnedKeyFor(p.host.deviceId()),
                     signKey == QLatin1String("host") ? p.host.identity->signKeyHex() : kPublicB);
            return;
        }
        QTRY_COMPARE(p.laptop.sync->state(), SyncConnectionState::error);
        QCOMPARE(*p.laptop.sync->message(), kRejectedHost);
        QTRY_VERIFY(!closed.isEmpty());
        // Nothing follows hello and sync_request, so the laptop's notes were never sent.
        QCOMPARE(fake.events(), (QStringList{"hello", "sync_request"}));
        QVERIFY(!p.laptop.sync->isVerified());
        QCOMPARE(p.laptop.identity->pinnedKeyFor(p.host.deviceId()),
                 hostPinned ? p.host.identity->signKeyHex() : QString());
        // Answering in the stranger's name does not pin a key for the stranger either.
        QCOMPARE(p.laptop.identity->pinnedKeyFor(strangerId), QString());
        QVERIFY(local->dirty);
    }

    // A device that never sends a key is never pinned and never challenged.
    void keylessPeerSyncsAsBefore()
    {
        SyncDevice host(QStringLiteral("Study Desktop"));
        const QString rawId = QStringLiteral("dev_aaaabbbbccccdddd");
        // Trusted without any key, so the host has nothing to pin or challenge against.
        host.identity->trustPeerManual(rawId, QStringLiteral("Old Phone"), QStringLiteral("ABCDEF"));
        const NotePtr held = host.write(QStringLiteral("held by the host"));
        QVERIFY(host.bootstrap());
        // Two connections show that the first one pinned nothing, so the second is still not
        // challenged.
        for (int connection = 0; connection < 2; ++connection) {
            RawSyncPeer raw;
            QVERIFY(raw.open(host.port));
            boost::json::object hello;
            hello.emplace("deviceId", json::fromQString(rawId));
            hello.emplace("deviceName", "Old Phone");
            hello.emplace("vaultId", json::fromQString(host.identity->vault().vaultId));
            hello.emplace("fingerprint", "ABCDEF");
            hello.emplace("appVersion", "2.0.0-alpha.1");
            raw.send("hello", hello);
            raw.send("sync_request", boost::json::object{{"full", true}});
            const Note sent =
                Note::create(QStringLiteral("from the old phone %1").arg(connection), QString());
            raw.send("note_upserted", sent.toJson());
            QTRY_COMPARE(raw.indicesOf(QStringLiteral("note_ack")).size(), 1);
            // No auth_challenge appears; the old flow runs unchanged.
            QCOMPARE(raw.events(), (QStringList{"hello_ack", "sync_request", "note_batch", "note_ack"}));
            // Extra keys only; no proof without a nonce to bind it to.
            QCOMPARE(keysOf(raw.data(0)),
                     (QStringList{"deviceId", "vaultId", "fingerprint", "signKey", "nonce"}));
            // Event 2 is note_batch, and it carries the note the host already held.
            QCOMPARE(json::toQString(raw.data(2).at("notes").as_array().at(0).at("uuid").as_string()),
                     held->uuid);
            QVERIFY(host.db->noteByUuid(sent.uuid));
            // A client that sends no key leaves the pairing without a pin.
            QCOMPARE(host.identity->pinnedKeyFor(rawId), QString());
        }
    }

    // The laptop was set up again (new key material) and its old key is
    // still pinned on the host: refused until the user pairs it again.
    void revokingThenPairingAgainPinsAnew()
    {
        PairedDevices p;
        // Pins a key that is not the laptop's, so the laptop's real proof fails against it.
        QVERIFY(p.host.identity->pinPeerKey(p.laptop.deviceId(), kPublicA));
        QVERIFY(p.host.bootstrap());
        p.connect();
        QTRY_COMPARE(*p.host.sync->message(), kRefusedLaptop);
        // The refusal reaches the laptop only as a closed connection.
        QTRY_COMPARE(p.laptop.sync->message(), std::optional(QStringLiteral("Peer disconnected")));
        QVERIFY(!p.laptop.sync->isVerified());

        // Revoking and trusting again clears the stale pin, so the next sync pins the laptop's
        // current key on first use.
        p.host.identity->revokePeer(p.laptop.deviceId());
        p.host.trust(p.laptop);
        QCOMPARE(p.host.identity->pinnedKeyFor(p.laptop.deviceId()), QString());
        const NotePtr note = p.laptop.write(QStringLiteral("after pairing again"));
        p.connect();
        QTRY_VERIFY(p.arrived(note));
        // The new pin is the laptop's actual key.
        QCOMPARE(p.host.identity->pinnedKeyFor(p.laptop.deviceId()), p.laptop.identity->signKeyHex());
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestDeviceProof)
#include "tst_deviceproof.moc"
