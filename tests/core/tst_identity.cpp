/*
 * Tests IdentityService against a real vault store: the first start that creates ids and keys,
 * later starts that read them back, refusal to start over undecodable stored records, the
 * six-digit pairing offer code, and the trustPeer family that turns an advertisement or typed
 * values into a stored DevicePairing. Each test builds an IdentityFixture, whose clock lambda
 * reads the fixture's now field, so a test moves time by adding to it. restart drops the service
 * and reopens the store to act as a new process. Tests seed state by writing JSON text straight
 * under the service's pref keys before a restart, then check both memory and stored text.
 */
#include "models/discoveryadvertisement.h"
#include "registry/identityproviders.h"
#include "services/identityservice.h"
#include "util/json.h"
#include "vaultfixture.h"

#include <QRegularExpression>
#include <QTest>

using namespace tallowick;
using namespace std::chrono_literals;

namespace {

// The exact text trustPeer throws when the typed fingerprint does not match the advertised one;
// rows compare it verbatim with e.what(), so a wording change in the service breaks them.
const char *const kMismatch = "Fingerprint mismatch — abort pairing";
// The exact text thrown when a plain trust meets an advertisement whose vault id differs from this
// device's own.
const char *const kOtherVault =
    "Different vault. Enable “Join their vault” only if this is your other device.";

// A vault plus an identity service over its store, with a clock the test moves.
struct IdentityFixture
{
    // Declared before identity, so it is built first and destroyed last; the service holds a
    // reference to this store's prefs and must go away before it.
    VaultFixture vault;
    std::unique_ptr<IdentityService> identity;
    // Read by the clock lambda on every call, so adding to now takes effect at once without
    // setting the clock again.
    Timestamp now = isotime::fromMillis(1'765'000'000'000);

    IdentityFixture() { start(); }
    void start(const QString &name = QStringLiteral("Tallowick Desktop"))
    {
        // setClock runs before init, so anything init checks against time already uses now;
        // pairingCodeLife relies on a start after expiry clearing the stored code.
        identity = std::make_unique<IdentityService>(vault.db->prefs());
        identity->setClock([this] { return now; });
        identity->init(name, QStringLiteral("desktop"));
    }
    // A new process over the same store.
    void restart(const QString &name = QStringLiteral("Other Name"))
    {
        // The old service is destroyed before the store is reopened, so no stale service writes
        // through the old handle.
        identity.reset();
        vault.reopen();
        start(name);
    }
    PrefsStore &prefs() { return vault.db->prefs(); }
    // Empty when the key was never written or was removed; tests use !stored(...) to prove that
    // nothing was persisted.
    std::optional<QString> stored(const QString &key) { return prefs().getText(key); }
};

// The default fingerprint A1B2C3 is the value the trust tests type, and the empty default vault id
// means the peer claims no vault.
DiscoveryAdvertisement peerAd(const QString &deviceId = QStringLiteral("dev_aaaabbbbccccdddd"),
                              const QString &vaultId = QString())
{
    DiscoveryAdvertisement ad;
    ad.deviceId = deviceId;
    ad.deviceName = QStringLiteral("Kitchen Laptop");
    ad.vaultId = vaultId;
    ad.displayName = QStringLiteral("Sam");
    ad.fingerprint = QStringLiteral("A1B2C3");
    ad.version = QStringLiteral("2.0.0-alpha.1");
    ad.role = QStringLiteral("desktop");
    ad.host = QStringLiteral("10.0.0.7");
    ad.port = 8742;
    return ad;
}

// One stored pairing record; arg fills %1 with pairingId, %2 with deviceId and %3 with state,
// which is not the parameter order. Every record carries vaultId usr_0 and the same pairedAt,
// which storedDefaultsAndStates and joinVault check.
QString pairingJson(const char *deviceId, const char *state, const char *pairingId)
{
    return QStringLiteral("{\"pairingId\":\"%1\",\"peerDeviceId\":\"%2\",\"peerDeviceName\":\"X\","
                          "\"peerFingerprint\":\"ABCDEF\",\"peerPublicKeyHex\":\"\",\"vaultId\":\"usr_0\","
                          "\"state\":\"%3\",\"pairedAt\":\"2026-01-02T03:04:05.000Z\"}")
        .arg(QLatin1String(pairingId), QLatin1String(deviceId), QLatin1String(state));
}

} // namespace

// QTest runs each private slot as a test; a slot ending in _data supplies rows to the slot of the
// same name.
class TestIdentity : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstStartThenSecondStart()
    {
        IdentityFixture f;
        const VaultIdentity vault = f.identity->vault();
        const DeviceIdentity device = f.identity->device();
        // Ids are a prefix plus sixteen lower-case hex digits.
        QVERIFY(QRegularExpression(QStringLiteral("^usr_[0-9a-f]{16}$")).match(vault.vaultId).hasMatch());
        QVERIFY(QRegularExpression(QStringLiteral("^dev_[0-9a-f]{16}$")).match(device.deviceId).hasMatch());
        QCOMPARE(vault.displayName, QStringLiteral("Me"));
        QCOMPARE(device.deviceName, QStringLiteral("Tallowick Desktop"));
        QCOMPARE(device.role, QStringLiteral("desktop"));
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(device.privateKeyHex).hasMatch());
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(vault.vaultSecretHex).hasMatch());
        // The public key is SHA-256 over the private key's decoded bytes, not over its hex text,
        // then hex-encoded.
        QCOMPARE(
            device.publicKeyHex,
            QString::fromLatin1(QCryptographicHash::hash(QByteArray::fromHex(device.privateKeyHex.toLatin1()),
                                                         QCryptographicHash::Sha256)
                                    .toHex()));
        QVERIFY(f.identity->pairings().isEmpty());
        // A first start with no pairings never writes the pairings key.
        QVERIFY(!f.stored(IdentityService::kPairingsKey));
        // The device record is stored as the compact JSON of toJson, so the stored text matches it
        // character for character.
        QCOMPARE(*f.stored(IdentityService::kDeviceKey),
                 QString::fromStdString(json::compact(device.toJson())));

        // A second start reads everything back; the given name no longer matters.
        f.restart(QStringLiteral("Renamed Elsewhere"));
        QCOMPARE(f.identity->vault(), vault);
        QCOMPARE(f.identity->device(), device);
        // The fingerprint derives from publicKeyHex, so an identical key read back gives an
        // identical fingerprint.
        QCOMPARE(f.identity->device().fingerprint(), device.fingerprint());

        // Two fresh installations never share ids or keys.
        IdentityFixture other;
        QVERIFY(other.identity->device().deviceId != device.deviceId);
        QVERIFY(other.identity->vault().vaultId != vault.vaultId);
        QVERIFY(other.identity->device().privateKeyHex != device.privateKeyHex);
    }

    void storedDefaultsAndStates()
    {
        IdentityFixture f;
        // Records holding only an id: restart must fill every other field from defaults.
        f.prefs().setText(IdentityService::kDeviceKey, QStringLiteral("{\"deviceId\":\"dev_1\"}"));
        f.prefs().setText(IdentityService::kVaultKey, QStringLiteral("{\"vaultId\":\"usr_1\"}"));
        f.prefs().setText(IdentityService::kPairingsKey,
                          QLatin1Char('[') + pairingJson("dev_r", "revoked", "pair_1") + QLatin1Char(',') +
                              pairingJson("dev_p", "pending", "pair_2") + QLatin1Char(',') +
                              pairingJson("dev_o", "blocked", "pair_3") + QLatin1Char(',') +
                              pairingJson("dev_t", "trusted", "pair_4") + QLatin1Char(']'));
        f.restart();
        const DeviceIdentity &d = f.identity->device();
        // The stored record has no name, so the default applies rather than the name restart
        // passed in.
        QCOMPARE(d.deviceName, QStringLiteral("Tallowick Device"));
        QCOMPARE(d.role, QStringLiteral("desktop"));
        QCOMPARE(d.publicKeyHex, QString());
        // The fingerprint of the empty key text: SHA-256("") begins e3b0c4.
        QCOMPARE(d.fingerprint(), QStringLiteral("E3B0C4"));
        QCOMPARE(f.identity->vault().displayName, QStringLiteral("Me"));
        QCOMPARE(f.identity->pairings().size(), 4);
        // Stored order is kept; element 2 is dev_o, whose unrecognised state text blocked reads
        // back as pending.
        QCOMPARE(f.identity->pairings()[2].state, PairingState::pending);
        // Only a trusted record makes a device trusted; revoked, pending and the unrecognised
        // state all fail.
        QVERIFY(!f.identity->isTrustedDevice(QStringLiteral("dev_r")));
        QVERIFY(!f.identity->isTrustedDevice(QStringLiteral("dev_p")));
        QVERIFY(!f.identity->isTrustedDevice(QStringLiteral("dev_o")));
        QVERIFY(f.identity->isTrustedDevice(QStringLiteral("dev_t")));
        QCOMPARE(f.identity->trustedPeers().size(), 1);
        // pairingFor also finds records that are not trusted.
        QCOMPARE(f.identity->pairingFor(QStringLiteral("dev_r"))->pairingId, QStringLiteral("pair_1"));
        // pairedAt round-trips through isotime to the same text.
        QCOMPARE(isotime::format(f.identity->pairingFor(QStringLiteral("dev_t"))->pairedAt),
                 std::string("2026-01-02T03:04:05.000Z"));
        // Nothing was rewritten by reading.
        QCOMPARE(*f.stored(IdentityService::kDeviceKey), QStringLiteral("{\"deviceId\":\"dev_1\"}"));
    }

    void fingerprintForm_data()
    {
        QTest::addColumn<QString>("publicKeyHex");
        QTest::addColumn<QString>("fingerprint");
        QTest::newRow("empty") << QString() << QStringLiteral("E3B0C4");
        // SHA-256("abc") = ba7816bf...
        QTest::newRow("abc") << QStringLiteral("abc") << QStringLiteral("BA7816");
        // SHA-256("ABC") = b5d4045c...: the key text is hashed as given.
        QTest::newRow("case matters") << QStringLiteral("ABC") << QStringLiteral("B5D404");
    }
    void fingerprintForm()
    {
        QFETCH(QString, publicKeyHex);
        QFETCH(QString, fingerprint);
        DeviceIdentity d;
        d.publicKeyHex = publicKeyHex;
        QCOMPARE(d.fingerprint(), fingerprint);
        // For each row the result is six upper-case hex digits.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{6}$")).match(d.fingerprint()).hasMatch());
    }

    void undecodableStoredIdentityStopsAndKeepsText_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        // The reason column is matched as a substring of the error's reason.
        QTest::newRow("device not json")
            << IdentityService::kDeviceKey << QStringLiteral("{oops") << QStringLiteral("not valid JSON");
        QTest::newRow("device without id")
            << IdentityService::kDeviceKey << QStringLiteral("{\"deviceName\":\"A\"}")
            << QStringLiteral("DeviceIdentity.deviceId is required");
        // A number where text is expected also fails; only the field name is checked in the
        // reason.
        QTest::newRow("device id a number")
            << IdentityService::kDeviceKey << QStringLiteral("{\"deviceId\":7}")
            << QStringLiteral("DeviceIdentity.deviceId");
        QTest::newRow("vault a list")
            << IdentityService::kVaultKey << QStringLiteral("[]") << QStringLiteral("expected a JSON object");
        QTest::newRow("pairings an object") << IdentityService::kPairingsKey << QStringLiteral("{}")
                                            << QStringLiteral("expected a JSON list");
        // Errors inside the pairings list name the index of the failing element.
        QTest::newRow("pairing without peer")
            << IdentityService::kPairingsKey << QStringLiteral("[{\"pairingId\":\"p\",\"vaultId\":\"v\"}]")
            << QStringLiteral("element 0: DevicePairing.peerDeviceId is required");
    }
    void undecodableStoredIdentityStopsAndKeepsText()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QString, reason);
        VaultFixture v;
        v.db->prefs().setText(key, text);
        // A bare service with no clock set; init must throw before it uses one.
        IdentityService identity(v.db->prefs());
        try {
            identity.init(QStringLiteral("X"), QStringLiteral("desktop"));
            QFAIL("init accepted an undecodable identity");
        } catch (const StoredIdentityError &e) {
            QCOMPARE(e.key(), key);
            QVERIFY2(QString::fromStdString(e.reason()).contains(reason), e.what());
            QVERIFY2(QString::fromUtf8(e.what()).contains(key), e.what());
        }
        // init neither overwrites nor deletes the text it could not decode.
        QCOMPARE(*v.db->prefs().getText(key), text);
        // Nothing else was created either: the start stops before writing.
        QCOMPARE(v.db->prefs().keys().filter(QStringLiteral("identity_")), QStringList{key});
    }

    // A value stored with another type under the vault key also stops init, and the stored integer
    // stays as it was.
    void storedIdentityOfAnotherKindStops()
    {
        VaultFixture v;
        v.db->prefs().setInt(IdentityService::kVaultKey, 3);
        IdentityService identity(v.db->prefs());
        QVERIFY_THROWS_EXCEPTION(StoredIdentityError,
                                 identity.init(QStringLiteral("X"), QStringLiteral("desktop")));
        QCOMPARE(*v.db->prefs().getInt(IdentityService::kVaultKey), 3);
    }

    // The advertisement copies this device's id, name, vault, display name and fingerprint and
    // adds the host and port given; label joins name, fingerprint and a trust word with middle
    // dots.
    void advertisementAndLabel()
    {
        IdentityFixture f;
        const DiscoveryAdvertisement ad = f.identity->advertisement(QStringLiteral("10.1.2.3"), 9000);
        QCOMPARE(ad.deviceId, f.identity->device().deviceId);
        QCOMPARE(ad.deviceName, QStringLiteral("Tallowick Desktop"));
        QCOMPARE(ad.vaultId, f.identity->vault().vaultId);
        QCOMPARE(ad.displayName, QStringLiteral("Me"));
        QCOMPARE(ad.fingerprint, f.identity->device().fingerprint());
        QCOMPARE(ad.version, QStringLiteral("2.0.0-alpha.1"));
        QCOMPARE(ad.role, QStringLiteral("desktop"));
        QCOMPARE(ad.host, QStringLiteral("10.1.2.3"));
        QCOMPARE(ad.port, 9000);
        QCOMPARE(ad.label(false), QStringLiteral("Tallowick Desktop · %1 · unpaired").arg(ad.fingerprint));
        QCOMPARE(ad.label(true), QStringLiteral("Tallowick Desktop · %1 · trusted").arg(ad.fingerprint));
    }

    void trustPeerChecks_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("self");
        QTest::addColumn<bool>("otherVault");
        QTest::addColumn<QString>("error");
        // The fingerprint comparison ignores case.
        QTest::newRow("lower-case form") << QStringLiteral("a1b2c3") << false << false << QString();
        QTest::newRow("same vault given") << QStringLiteral("A1B2C3") << false << false << QString();
        QTest::newRow("other text") << QStringLiteral("A1B2C4") << false << false
                                    << QString::fromUtf8(kMismatch);
        // Typed text is not trimmed, so a leading space is a mismatch.
        QTest::newRow("padded") << QStringLiteral(" A1B2C3") << false << false
                                << QString::fromUtf8(kMismatch);
        QTest::newRow("self") << QStringLiteral("A1B2C3") << true << false
                              << QStringLiteral("Cannot pair with self");
        QTest::newRow("other vault") << QStringLiteral("A1B2C3") << false << true
                                     << QString::fromUtf8(kOtherVault);
        // The self check runs before the fingerprint check.
        QTest::newRow("self before mismatch")
            << QStringLiteral("ZZZZZZ") << true << true << QStringLiteral("Cannot pair with self");
        // The fingerprint check runs before the vault check.
        QTest::newRow("mismatch before vault")
            << QStringLiteral("ZZZZZZ") << false << true << QString::fromUtf8(kMismatch);
    }
    void trustPeerChecks()
    {
        QFETCH(QString, typed);
        QFETCH(bool, self);
        QFETCH(bool, otherVault);
        QFETCH(QString, error);
        IdentityFixture f;
        // A code is offered first so the test can show that a failed trust leaves it valid and a
        // successful one consumes it.
        const QString code = f.identity->beginPairingOffer();
        DiscoveryAdvertisement ad = peerAd();
        if (self)
            ad.deviceId = f.identity->device().deviceId;
        // An empty peer vault id counts as no other vault, so the plain trust accepts it.
        ad.vaultId = otherVault ? QStringLiteral("usr_ffffffffffffffff") : QString();
        if (QTest::currentDataTag() == QByteArray("same vault given"))
            ad.vaultId = f.identity->vault().vaultId;
        const VaultIdentity vaultBefore = f.identity->vault();
        if (!error.isEmpty()) {
            try {
                f.identity->trustPeer(typed, ad);
                QFAIL("trustPeer accepted");
            } catch (const IdentityError &e) {
                QCOMPARE(QString::fromUtf8(e.what()), error);
            }
            // A rejected trust stores no pairing, keeps the offer code and leaves the vault as it
            // was.
            QVERIFY(f.identity->pairings().isEmpty());
            QVERIFY(!f.stored(IdentityService::kPairingsKey));
            QVERIFY(f.identity->verifyOfferCode(code));
            QCOMPARE(f.identity->vault(), vaultBefore);
            return;
        }
        // Moving the clock shows that pairedAt is taken at trust time from the injected clock.
        f.now += 5s;
        const DevicePairing p = f.identity->trustPeer(typed, ad);
        // Pairing ids are pair_ plus twelve lower-case hex digits.
        QVERIFY(QRegularExpression(QStringLiteral("^pair_[0-9a-f]{12}$")).match(p.pairingId).hasMatch());
        QCOMPARE(p.peerDeviceId, ad.deviceId);
        QCOMPARE(p.peerDeviceName, QStringLiteral("Kitchen Laptop"));
        QCOMPARE(p.peerFingerprint, QStringLiteral("A1B2C3"));
        // The advertisement carries no public key, so the pairing stores none.
        QCOMPARE(p.peerPublicKeyHex, QString());
        // With no vault adopted, the pairing records this device's own vault id.
        QCOMPARE(p.vaultId, vaultBefore.vaultId);
        QCOMPARE(p.state, PairingState::trusted);
        QCOMPARE(p.pairedAt, f.now);
        QVERIFY(f.identity->isTrustedDevice(ad.deviceId));
        // The code served this pairing and is gone, in memory and in the store.
        QVERIFY(!f.identity->verifyOfferCode(code));
        QVERIFY(!f.stored(IdentityService::kPendingCodeKey));
        QVERIFY(!f.stored(IdentityService::kPendingExpiryKey));
        // After a restart the stored pairing equals the returned one field for field.
        f.restart();
        QCOMPARE(f.identity->pairings(), QList<DevicePairing>{p});
    }

    // The check ignores case, but the stored fingerprint is the advertised text unchanged.
    void advertisedFingerprintIsKeptAsAdvertised()
    {
        IdentityFixture f;
        DiscoveryAdvertisement ad = peerAd();
        ad.fingerprint = QStringLiteral("a1b2c3");
        QCOMPARE(f.identity->trustPeer(QStringLiteral("A1B2C3"), ad).peerFingerprint,
                 QStringLiteral("a1b2c3"));
    }

    // A device already trusted gets its existing record back from all three trust calls; the new
    // name is ignored, nothing is written and the offer code is not consumed.
    void trustingAgainReturnsStoredPairing()
    {
        IdentityFixture f;
        const DevicePairing first = f.identity->trustPeer(QStringLiteral("A1B2C3"), peerAd());
        const QString storedText = *f.stored(IdentityService::kPairingsKey);
        // Moving the clock means a freshly made pairing would differ in pairedAt and fail the
        // comparison.
        f.now += 1h;
        const QString code = f.identity->beginPairingOffer();
        DiscoveryAdvertisement renamed = peerAd();
        renamed.deviceName = QStringLiteral("New Name");
        QCOMPARE(f.identity->trustPeer(QStringLiteral("A1B2C3"), renamed), first);
        QCOMPARE(f.identity->trustPeerEasy(renamed), first);
        QCOMPARE(f.identity->trustPeerManual(first.peerDeviceId, QStringLiteral("Typed"),
                                             QStringLiteral("a1b2c3")),
                 first);
        QCOMPARE(*f.stored(IdentityService::kPairingsKey), storedText);
        // Nothing new was created, so the code still stands.
        QVERIFY(f.identity->verifyOfferCode(code));
    }

    // A record for the same device that is not trusted is removed and a new one with a new id is
    // appended; the other records keep their order.
    void untrustedPairingIsReplaced()
    {
        IdentityFixture f;
        f.prefs().setText(IdentityService::kPairingsKey,
                          QLatin1Char('[') + pairingJson("dev_keep", "trusted", "pair_k") + QLatin1Char(',') +
                              pairingJson("dev_aaaabbbbccccdddd", "pending", "pair_old") + QLatin1Char(']'));
        f.restart();
        const DevicePairing p = f.identity->trustPeer(QStringLiteral("A1B2C3"), peerAd());
        QVERIFY(p.pairingId != QStringLiteral("pair_old"));
        QCOMPARE(f.identity->pairings().size(), 2);
        QCOMPARE(f.identity->pairings()[0].pairingId, QStringLiteral("pair_k"));
        QCOMPARE(f.identity->pairings()[1], p);
    }

    // trustPeerEasy given an advertisement from another vault adopts that vault id and display
    // name but keeps this device's vault secret.
    void joinVault()
    {
        IdentityFixture f;
        f.prefs().setText(IdentityService::kPairingsKey, QLatin1Char('[') +
                                                             pairingJson("dev_earlier", "trusted", "pair_e") +
                                                             QLatin1Char(']'));
        f.restart();
        const VaultIdentity before = f.identity->vault();
        const DiscoveryAdvertisement ad =
            peerAd(QStringLiteral("dev_1111222233334444"), QStringLiteral("usr_9999888877776666"));
        const DevicePairing p = f.identity->trustPeerEasy(ad);
        QCOMPARE(f.identity->vault().vaultId, QStringLiteral("usr_9999888877776666"));
        QCOMPARE(f.identity->vault().displayName, QStringLiteral("Sam"));
        QCOMPARE(f.identity->vault().vaultSecretHex, before.vaultSecretHex);
        QCOMPARE(p.vaultId, QStringLiteral("usr_9999888877776666"));
        // Earlier pairings keep the vault they were made in.
        QCOMPARE(f.identity->pairingFor(QStringLiteral("dev_earlier"))->vaultId, QStringLiteral("usr_0"));
        // The adopted vault is persisted, not just held in memory.
        f.restart();
        QCOMPARE(f.identity->vault().vaultId, QStringLiteral("usr_9999888877776666"));
        QCOMPARE(f.identity->vault().vaultSecretHex, before.vaultSecretHex);
    }

    // An empty advertised vault id or display name leaves the own value in place, so the vault is
    // unchanged.
    void joinVaultKeepsOwnValuesForEmptyOnes()
    {
        IdentityFixture f;
        f.identity->setDisplayName(QStringLiteral("Robin"));
        const VaultIdentity before = f.identity->vault();
        DiscoveryAdvertisement ad = peerAd();
        ad.displayName.clear();
        f.identity->trustPeerJoinVault(QStringLiteral("a1b2c3"), ad);
        QCOMPARE(f.identity->vault(), before);
    }

    // A fingerprint mismatch in trustPeerJoinVault throws before the vault is adopted, both in
    // memory and in the store.
    void joinVaultMismatchChangesNothing()
    {
        IdentityFixture f;
        const VaultIdentity before = f.identity->vault();
        const QString storedVault = *f.stored(IdentityService::kVaultKey);
        const DiscoveryAdvertisement ad = peerAd(QStringLiteral("dev_x"), QStringLiteral("usr_other"));
        QVERIFY_THROWS_EXCEPTION(IdentityError, f.identity->trustPeerJoinVault(QStringLiteral("000000"), ad));
        QCOMPARE(f.identity->vault(), before);
        QCOMPARE(*f.stored(IdentityService::kVaultKey), storedVault);
    }

    void joinVaultThenSelfKeepsTheJoin()
    {
        // The vault is adopted before the trust that follows is checked.
        IdentityFixture f;
        DiscoveryAdvertisement ad = peerAd(f.identity->device().deviceId, QStringLiteral("usr_other"));
        try {
            f.identity->trustPeerJoinVault(ad.fingerprint, ad);
            QFAIL("pairing with self accepted");
        } catch (const IdentityError &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Cannot pair with self"));
        }
        // The throw came after adoption, so the joined vault id stays while no pairing was made.
        QCOMPARE(f.identity->vault().vaultId, QStringLiteral("usr_other"));
        QVERIFY(f.identity->pairings().isEmpty());
    }

    // Easy trust skips the fingerprint check and stores whatever was advertised, but still refuses
    // this device's own id.
    void easyTrust()
    {
        IdentityFixture f;
        const QString ownVault = f.identity->vault().vaultId;
        DiscoveryAdvertisement ad = peerAd();
        ad.fingerprint = QStringLiteral("??????");
        const DevicePairing p = f.identity->trustPeerEasy(ad);
        QCOMPARE(p.peerFingerprint, QStringLiteral("??????"));
        // The peer advertises no vault, so the own vault stays.
        QCOMPARE(f.identity->vault().vaultId, ownVault);
        DiscoveryAdvertisement self = peerAd(f.identity->device().deviceId);
        try {
            f.identity->trustPeerEasy(self);
            QFAIL("pairing with self accepted");
        } catch (const IdentityError &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Cannot pair with self"));
        }
    }

    void manualTrust_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("print");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<QString>("storedPrint");
        // Id, name and fingerprint are trimmed, and the fingerprint is upper-cased.
        QTest::newRow("typed values trimmed")
            << QStringLiteral("  dev_typed ") << QStringLiteral(" Den PC ") << QStringLiteral(" ab12cd ")
            << QString() << QStringLiteral("Den PC") << QStringLiteral("AB12CD");
        // A blank name becomes Peer.
        QTest::newRow("blank name") << QStringLiteral("dev_typed") << QStringLiteral("   ")
                                    << QStringLiteral("ab12cd") << QString() << QStringLiteral("Peer")
                                    << QStringLiteral("AB12CD");
        // An id that is blank after trimming is refused.
        QTest::newRow("no id") << QStringLiteral("  ") << QStringLiteral("A") << QString()
                               << QStringLiteral("Peer device id is required") << QString() << QString();
        QTest::newRow("no fingerprint")
            << QStringLiteral("dev_typed") << QStringLiteral("A") << QStringLiteral(" ")
            << QStringLiteral("Peer fingerprint is required") << QString() << QString();
        QTest::newRow("self") << QStringLiteral("SELF") << QStringLiteral("A") << QStringLiteral("ab12cd")
                              << QStringLiteral("Cannot pair with self") << QString() << QString();
    }
    void manualTrust()
    {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(QString, print);
        QFETCH(QString, error);
        QFETCH(QString, storedName);
        QFETCH(QString, storedPrint);
        IdentityFixture f;
        // Own device id with a leading space: the self check compares the trimmed id.
        if (id == QLatin1String("SELF"))
            id = QLatin1Char(' ') + f.identity->device().deviceId;
        const QString code = f.identity->beginPairingOffer();
        if (!error.isEmpty()) {
            try {
                f.identity->trustPeerManual(id, name, print);
                QFAIL("accepted");
            } catch (const IdentityError &e) {
                QCOMPARE(QString::fromUtf8(e.what()), error);
            }
            // A refused manual trust writes no pairing and keeps the offer code.
            QVERIFY(!f.stored(IdentityService::kPairingsKey));
            QVERIFY(f.identity->verifyOfferCode(code));
            return;
        }
        const DevicePairing p = f.identity->trustPeerManual(id, name, print);
        QCOMPARE(p.peerDeviceId, QStringLiteral("dev_typed"));
        QCOMPARE(p.peerDeviceName, storedName);
        QCOMPARE(p.peerFingerprint, storedPrint);
        QCOMPARE(p.vaultId, f.identity->vault().vaultId);
        QVERIFY(f.identity->isTrustedDevice(QStringLiteral("dev_typed")));
        // A successful manual trust consumes the offer code.
        QVERIFY(!f.identity->verifyOfferCode(code));
    }

    void revokeRemovesEveryPairingOfTheDevice()
    {
        IdentityFixture f;
        f.prefs().setText(IdentityService::kPairingsKey,
                          QLatin1Char('[') + pairingJson("dev_twice", "pending", "pair_1") +
                              QLatin1Char(',') + pairingJson("dev_keep", "trusted", "pair_2") +
                              QLatin1Char(',') + pairingJson("dev_twice", "trusted", "pair_3") +
                              QLatin1Char(']'));
        f.restart();
        // Trusted because one of the device's records, pair_3, is trusted.
        QVERIFY(f.identity->isTrustedDevice(QStringLiteral("dev_twice")));
        // pairingFor returns the first matching record in stored order, the pending pair_1.
        QCOMPARE(f.identity->pairingFor(QStringLiteral("dev_twice"))->pairingId, QStringLiteral("pair_1"));
        // revokePeer removes every record for the device, not only the first.
        f.identity->revokePeer(QStringLiteral("dev_twice"));
        QVERIFY(!f.identity->pairingFor(QStringLiteral("dev_twice")));
        // After a restart only dev_keep's record remains, so the removal was persisted.
        f.restart();
        QCOMPARE(f.identity->pairings().size(), 1);
        QCOMPARE(f.identity->pairings()[0].pairingId, QStringLiteral("pair_2"));
    }

    void names()
    {
        IdentityFixture f;
        const DeviceIdentity device = f.identity->device();
        const VaultIdentity vault = f.identity->vault();
        // Setters trim their input; the later blank and empty values are ignored, so the trimmed
        // names stand.
        f.identity->setDeviceName(QStringLiteral("  Study Mac  "));
        f.identity->setDisplayName(QStringLiteral(" Alex "));
        f.identity->setDeviceName(QStringLiteral("   "));
        f.identity->setDisplayName(QString());
        f.restart();
        DeviceIdentity expectedDevice = device;
        expectedDevice.deviceName = QStringLiteral("Study Mac");
        VaultIdentity expectedVault = vault;
        expectedVault.displayName = QStringLiteral("Alex");
        QCOMPARE(f.identity->device(), expectedDevice);
        QCOMPARE(f.identity->vault(), expectedVault);
    }

    void pairingCodeLife()
    {
        IdentityFixture f;
        QVERIFY(!f.identity->hasValidPendingCode());
        QVERIFY(!f.identity->verifyOfferCode(QString()));
        const QString code = f.identity->beginPairingOffer();
        // Six digits with no leading zero.
        QVERIFY(QRegularExpression(QStringLiteral("^[1-9][0-9]{5}$")).match(code).hasMatch());
        QCOMPARE(*f.stored(IdentityService::kPendingCodeKey), code);
        // The stored expiry is ten minutes after the offer, in isotime text.
        QCOMPARE(*f.stored(IdentityService::kPendingExpiryKey),
                 QString::fromStdString(isotime::format(f.now + 10min)));
        // Surrounding whitespace is trimmed before comparing.
        QVERIFY(f.identity->verifyOfferCode(code + QLatin1Char(' ')));
        QVERIFY(f.identity->verifyOfferCode(QLatin1Char('\t') + code));
        // A prefix of the code is not accepted.
        QVERIFY(!f.identity->verifyOfferCode(code.left(5)));
        // It survives a restart while valid.
        f.now += 10min - 1ms;
        f.restart();
        QVERIFY(f.identity->verifyOfferCode(code));
        // Exactly ten minutes after the offer it is no longer valid.
        f.now += 1ms;
        // Validity ends at the expiry instant itself, not after it.
        QVERIFY(!f.identity->hasValidPendingCode());
        QVERIFY(!f.identity->verifyOfferCode(code));
        // A start after expiry forgets it in the store too.
        f.now += 1ms;
        f.restart();
        QVERIFY(!f.identity->pendingPairCode());
        QVERIFY(!f.stored(IdentityService::kPendingCodeKey));
        QVERIFY(!f.stored(IdentityService::kPendingExpiryKey));
    }

    void newOfferReplacesOld()
    {
        IdentityFixture f;
        QSet<QString> codes;
        // Each offer replaces the previous one, so only the last code verifies.
        for (int i = 0; i < 20; ++i)
            codes.insert(f.identity->beginPairingOffer());
        const QString last = *f.identity->pendingPairCode();
        QVERIFY(f.identity->verifyOfferCode(last));
        for (const QString &c : std::as_const(codes))
            QCOMPARE(f.identity->verifyOfferCode(c), c == last);
        // Drawn from a random source, twenty offers are not all the same code.
        QVERIFY(codes.size() > 1);
        // Clearing forgets the code, so even the last one stops verifying.
        f.identity->clearPendingPairCode();
        QVERIFY(!f.identity->verifyOfferCode(last));
    }

    void registryEntryMustBeOverridden()
    {
        VaultFixture v;
        ServiceRegistry registry(*v.db);
        try {
            // The registry's default entry for this provider throws instead of building a service.
            registry.read(identityServiceProvider);
            QFAIL("the entry created something");
        } catch (const UnimplementedError &e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("IdentityService must be overridden in main"));
        }
        // Built and initialised here, then handed to the registry through override.
        auto identity = std::make_shared<IdentityService>(v.db->prefs());
        identity->init(QStringLiteral("A"), QStringLiteral("desktop"));
        ServiceRegistry overridden(*v.db);
        overridden.override(identityServiceProvider, identity);
        // read returns the overriding object itself, compared by address.
        QCOMPARE(&overridden.read(identityServiceProvider), identity.get());
    }
};

// Runs the tests without creating an application object.
QTEST_APPLESS_MAIN(TestIdentity)
#include "tst_identity.moc"
