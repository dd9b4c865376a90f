#pragma once

#include "models/deviceidentity.h"
#include "models/devicepairing.h"
#include "models/discoveryadvertisement.h"
#include "models/vaultidentity.h"
#include "services/identityerror.h"
#include "services/signingkey.h"
#include "services/storedidentityerror.h"
#include "util/isotime.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace tallowick {

class PrefsStore;

// Owns who this device is, which vault it belongs to and which devices it
// trusts, and answers every trust question of discovery and sync. Trust is by
// device id only. Every write has committed to the store when a call returns;
// a refused operation raises IdentityError with the sentence for the user and
// changes nothing (except that joining a vault stays joined when the trust
// that follows it is refused).
class IdentityService
{
public:
    static inline const QString kVaultKey = QStringLiteral("identity_vault_v1");
    static inline const QString kDeviceKey = QStringLiteral("identity_device_v1");
    static inline const QString kPairingsKey = QStringLiteral("identity_pairings_v1");
    static inline const QString kPendingCodeKey = QStringLiteral("identity_pending_pair_code");
    static inline const QString kPendingExpiryKey = QStringLiteral("identity_pending_pair_expiry");
    static constexpr auto kPairCodeLife = std::chrono::minutes(10);

    explicit IdentityService(PrefsStore &prefs);

    // Loads the stored identities, creating what is missing (name and role are
    // used only for a new device identity). Every stored key is read before
    // anything is written; one that does not decode raises
    // StoredIdentityError naming it, and nothing is written.
    void init(const QString &deviceName, const QString &role);

    bool isInitialized() const { return m_vault.has_value(); }
    const VaultIdentity &vault() const;
    const DeviceIdentity &device() const;
    const QList<DevicePairing> &pairings() const { return m_pairings; }
    std::optional<QString> pendingPairCode() const { return m_pendingPairCode; }
    std::optional<Timestamp> pendingPairExpiry() const { return m_pendingPairExpiry; }

    DiscoveryAdvertisement advertisement(const QString &host, int port) const;

    bool isTrustedDevice(const QString &deviceId) const;
    std::optional<DevicePairing> pairingFor(const QString &deviceId) const;
    QList<DevicePairing> trustedPeers() const;

    DevicePairing trustPeer(const QString &expectedFingerprint, const DiscoveryAdvertisement &ad);
    DevicePairing trustPeerJoinVault(const QString &expectedFingerprint, const DiscoveryAdvertisement &ad);
    DevicePairing trustPeerEasy(const DiscoveryAdvertisement &ad);
    DevicePairing trustPeerManual(const QString &peerDeviceId, const QString &peerName,
                                  const QString &fingerprint);
    // Removes every pairing of that device, and with it the signing key
    // pinned for it: pairing again starts over.
    void revokePeer(const QString &peerDeviceId);

    // This device's signing key, derived from its private key material;
    // none when the stored device has no usable key material (such a device
    // syncs without proving itself, like any device that never sent a key).
    const SigningKey *signingKey() const { return m_signingKey ? &*m_signingKey : nullptr; }
    // Hex of the own signing key's public half, empty without one.
    QString signKeyHex() const;
    // The signing key pinned for a trusted device, empty when none is (yet).
    QString pinnedKeyFor(const QString &peerDeviceId) const;
    // Trust on first use: stores keyHex in the trusted pairing of that
    // device when that pairing has no key yet. True when it was stored; a
    // key already pinned is never replaced (only revoking forgets it).
    bool pinPeerKey(const QString &peerDeviceId, const QString &keyHex);
    // The short code of a pairing's pinned key, for people to compare with
    // ownKeyCode() on the other device; empty while nothing is pinned.
    static QString pinnedKeyCode(const DevicePairing &pairing);
    QString ownKeyCode() const;

    void setDeviceName(const QString &name);
    void setDisplayName(const QString &name);

    // A six-digit code valid for ten minutes and for one pairing.
    QString beginPairingOffer();
    bool hasValidPendingCode() const;
    bool verifyOfferCode(const QString &code) const;
    void clearPendingPairCode();

    // The clock every expiry and pairing time is read from; tests move it.
    void setClock(std::function<Timestamp()> clock) { m_clock = std::move(clock); }

private:
    std::optional<DevicePairing> trustedPairingFor(const QString &deviceId) const;
    DevicePairing storeNewPairing(const QString &peerDeviceId, const QString &peerName,
                                  const QString &peerFingerprint);
    void persistVault(const VaultIdentity &vault);
    void persistDevice(const DeviceIdentity &device);
    void persistPairings(const QList<DevicePairing> &pairings);

    PrefsStore &m_prefs;
    std::optional<VaultIdentity> m_vault;
    std::optional<DeviceIdentity> m_device;
    std::optional<SigningKey> m_signingKey;
    QList<DevicePairing> m_pairings;
    std::optional<QString> m_pendingPairCode;
    std::optional<Timestamp> m_pendingPairExpiry;
    std::function<Timestamp()> m_clock = &isotime::now;
};

} // namespace tallowick
