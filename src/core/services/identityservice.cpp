/*
 * Keeps this device's vault identity, device identity, pairings and pending pair code in memory
 * and mirrors each into the prefs store as compact JSON under fixed keys. init must run first:
 * vault() and device() throw a logic_error until it has, and it decodes every stored key before
 * writing anything. Vault, device and pairing changes build the new value, persist it, and only
 * then replace the member, so if persisting throws, the in-memory copy is left as it was. Trust
 * lookups scan m_pairings in list order, and m_clock supplies every pairing time and code expiry.
 */
#include "identityservice.h"

#include "models/decodeerror.h"
#include "store/prefsstore.h"
#include "util/json.h"
#include "util/securerandom.h"

#include <QRandomGenerator>

#include <stdexcept>

namespace tallowick {

namespace {

const char *const kSelf = "Cannot pair with self";
const char *const kMismatch = "Fingerprint mismatch — abort pairing";
const char *const kOtherVault =
    "Different vault. Enable “Join their vault” only if this is your other device.";

// Store read errors are rewrapped with the key attached, so the caller of init learns which stored
// entry failed.
std::optional<QString> readStoredText(const PrefsStore &prefs, const QString &key)
{
    try {
        return prefs.getText(key);
    } catch (const StoreError &e) {
        throw StoredIdentityError(key, e.what());
    }
}

boost::json::value parseStored(const QString &key, const QString &text)
{
    auto parsed = json::parse(text.toStdString());
    if (!parsed)
        throw StoredIdentityError(key, "not valid JSON");
    return std::move(*parsed);
}

// An absent key yields nullopt and init creates a fresh identity; a present text that is not an
// object or does not decode throws instead, so a damaged identity is never silently overwritten.
template<class T>
std::optional<T> decodeStoredObject(const PrefsStore &prefs, const QString &key)
{
    const auto text = readStoredText(prefs, key);
    if (!text)
        return std::nullopt;
    const boost::json::value v = parseStored(key, *text);
    if (!v.is_object())
        throw StoredIdentityError(key, std::string("expected a JSON object, found ") + json::kindName(v));
    try {
        return T::fromJson(v.get_object());
    } catch (const DecodeError &e) {
        throw StoredIdentityError(key, e.what());
    }
}

// Absent and empty text both mean no pairings. Element errors carry their index, e.g. a number at
// index 2 is reported after the prefix "element 2: ".
QList<DevicePairing> decodeStoredPairings(const PrefsStore &prefs, const QString &key)
{
    QList<DevicePairing> pairings;
    const auto text = readStoredText(prefs, key);
    if (!text || text->isEmpty())
        return pairings;
    const boost::json::value v = parseStored(key, *text);
    if (!v.is_array())
        throw StoredIdentityError(key, std::string("expected a JSON list, found ") + json::kindName(v));
    const auto &array = v.get_array();
    for (size_t i = 0; i < array.size(); ++i) {
        const std::string where = "element " + std::to_string(i) + ": ";
        if (!array[i].is_object())
            throw StoredIdentityError(key, where + "expected an object, found " + json::kindName(array[i]));
        try {
            pairings.append(DevicePairing::fromJson(array[i].get_object()));
        } catch (const DecodeError &e) {
            throw StoredIdentityError(key, where + e.what());
        }
    }
    return pairings;
}

QString compactText(const boost::json::value &v)
{
    return QString::fromStdString(json::compact(v));
}

} // namespace

IdentityService::IdentityService(PrefsStore &prefs)
    : m_prefs(prefs)
{}

const VaultIdentity &IdentityService::vault() const
{
    if (!m_vault)
        throw std::logic_error("IdentityService used before init");
    return *m_vault;
}

const DeviceIdentity &IdentityService::device() const
{
    if (!m_device)
        throw std::logic_error("IdentityService used before init");
    return *m_device;
}

void IdentityService::init(const QString &deviceName, const QString &role)
{
    // Everything is read and decoded first, so a text that does not decode
    // stops the start before any key is created or changed.
    auto storedVault = decodeStoredObject<VaultIdentity>(m_prefs, kVaultKey);
    auto storedDevice = decodeStoredObject<DeviceIdentity>(m_prefs, kDeviceKey);
    QList<DevicePairing> pairings = decodeStoredPairings(m_prefs, kPairingsKey);
    const auto code = readStoredText(m_prefs, kPendingCodeKey);
    std::optional<Timestamp> expiry;
    if (const auto text = readStoredText(m_prefs, kPendingExpiryKey)) {
        const QByteArray utf8 = text->toUtf8();
        expiry = isotime::parse(std::string_view(utf8.constData(), size_t(utf8.size())));
    }

    // Only missing identities are created, and only after every read succeeded; an existing device
    // keeps its stored name and role, so deviceName and role matter on a first start alone.
    if (!storedVault) {
        storedVault = VaultIdentity::create();
        persistVault(*storedVault);
    }
    if (!storedDevice) {
        storedDevice = DeviceIdentity::create(deviceName, role);
        persistDevice(*storedDevice);
    }
    m_vault = std::move(storedVault);
    m_device = std::move(storedDevice);
    // The signing key is rebuilt from the stored private key material on every start rather than
    // being stored itself.
    m_signingKey = SigningKey::fromSeedHex(m_device->privateKeyHex);
    m_pairings = std::move(pairings);
    m_pendingPairCode = code;
    m_pendingPairExpiry = expiry;
    // A code that expired before this start is removed from memory and store. A code whose expiry
    // is absent stays loaded, but hasValidPendingCode still rejects it because it needs both
    // values.
    if (m_pendingPairExpiry && *m_pendingPairExpiry < m_clock())
        clearPendingPairCode();
}

// Everything but host and port comes from the own identities, so this throws before init like
// vault() and device().
DiscoveryAdvertisement IdentityService::advertisement(const QString &host, int port) const
{
    DiscoveryAdvertisement ad;
    ad.deviceId = device().deviceId;
    ad.deviceName = device().deviceName;
    ad.vaultId = vault().vaultId;
    ad.displayName = vault().displayName;
    ad.fingerprint = device().fingerprint();
    ad.version = QStringLiteral(TALLOWICK_VERSION);
    ad.role = device().role;
    ad.host = host;
    ad.port = port;
    return ad;
}

bool IdentityService::isTrustedDevice(const QString &deviceId) const
{
    return trustedPairingFor(deviceId).has_value();
}

// Returns the first pairing of the device whatever its state; trustedPairingFor below skips
// non-trusted ones.
std::optional<DevicePairing> IdentityService::pairingFor(const QString &deviceId) const
{
    for (const DevicePairing &p : m_pairings) {
        if (p.peerDeviceId == deviceId)
            return p;
    }
    return std::nullopt;
}

std::optional<DevicePairing> IdentityService::trustedPairingFor(const QString &deviceId) const
{
    for (const DevicePairing &p : m_pairings) {
        if (p.peerDeviceId == deviceId && p.state == PairingState::trusted)
            return p;
    }
    return std::nullopt;
}

QList<DevicePairing> IdentityService::trustedPeers() const
{
    QList<DevicePairing> trusted;
    for (const DevicePairing &p : m_pairings) {
        if (p.state == PairingState::trusted)
            trusted.append(p);
    }
    return trusted;
}

// Checks run in order: self, fingerprint compared case-insensitively, then vault. An advertisement
// with an empty vaultId passes the vault check for any vault.
DevicePairing IdentityService::trustPeer(const QString &expectedFingerprint, const DiscoveryAdvertisement &ad)
{
    if (ad.deviceId == device().deviceId)
        throw IdentityError(kSelf);
    if (expectedFingerprint.toUpper() != ad.fingerprint.toUpper())
        throw IdentityError(kMismatch);
    if (!ad.vaultId.isEmpty() && ad.vaultId != vault().vaultId)
        throw IdentityError(kOtherVault);
    // The pairing the existing check below returns is the first in list order
    // whatever its state, so only a trusted first match short-circuits.
    if (const auto existing = pairingFor(ad.deviceId); existing && existing->state == PairingState::trusted)
        return *existing;
    // Any non-trusted pairing of the same device is replaced by the new trusted one.
    return storeNewPairing(ad.deviceId, ad.deviceName, ad.fingerprint);
}

DevicePairing IdentityService::trustPeerJoinVault(const QString &expectedFingerprint,
                                                  const DiscoveryAdvertisement &ad)
{
    if (expectedFingerprint.toUpper() != ad.fingerprint.toUpper())
        throw IdentityError(kMismatch);
    VaultIdentity joined = vault();
    if (!ad.vaultId.isEmpty())
        joined.vaultId = ad.vaultId;
    if (!ad.displayName.isEmpty())
        joined.displayName = ad.displayName;
    persistVault(joined);
    m_vault = std::move(joined);
    // After the join the advertised vaultId equals the own one, so the vault check inside
    // trustPeer passes; the join is already persisted if trustPeer then refuses.
    return trustPeer(expectedFingerprint, ad);
}

DevicePairing IdentityService::trustPeerEasy(const DiscoveryAdvertisement &ad)
{
    if (ad.deviceId == device().deviceId)
        throw IdentityError(kSelf);
    if (const auto existing = trustedPairingFor(ad.deviceId))
        return *existing;
    // The advertisement's own fingerprint serves as the expected one, so the mismatch check cannot
    // fail here, and a different vault is joined rather than refused.
    if (!ad.vaultId.isEmpty() && ad.vaultId != vault().vaultId)
        return trustPeerJoinVault(ad.fingerprint, ad);
    return trustPeer(ad.fingerprint, ad);
}

// Manual trust skips the vault check. An already trusted pairing is returned unchanged even when
// the fingerprint given here differs from the one it holds.
DevicePairing IdentityService::trustPeerManual(const QString &peerDeviceId, const QString &peerName,
                                               const QString &fingerprint)
{
    const QString id = peerDeviceId.trimmed();
    QString name = peerName.trimmed();
    if (name.isEmpty())
        name = QStringLiteral("Peer");
    // Fingerprints are stored uppercase here, matching the case-insensitive comparison in
    // trustPeer.
    const QString print = fingerprint.trimmed().toUpper();
    if (id.isEmpty())
        throw IdentityError("Peer device id is required");
    if (print.isEmpty())
        throw IdentityError("Peer fingerprint is required");
    if (id == device().deviceId)
        throw IdentityError(kSelf);
    if (const auto existing = trustedPairingFor(id))
        return *existing;
    return storeNewPairing(id, name, print);
}

DevicePairing IdentityService::storeNewPairing(const QString &peerDeviceId, const QString &peerName,
                                               const QString &peerFingerprint)
{
    DevicePairing p;
    p.pairingId = uuidPrefixedId("pair_", 12);
    p.peerDeviceId = peerDeviceId;
    p.peerDeviceName = peerName;
    p.peerFingerprint = peerFingerprint;
    // Stored without a key, so the first key the peer sends is pinned later by pinPeerKey.
    p.peerPublicKeyHex = QString();
    p.vaultId = vault().vaultId;
    p.state = PairingState::trusted;
    p.pairedAt = m_clock();

    // Every earlier pairing of this device is dropped, so after this the list holds at most one
    // pairing per device.
    QList<DevicePairing> next;
    for (const DevicePairing &old : std::as_const(m_pairings)) {
        if (old.peerDeviceId != peerDeviceId)
            next.append(old);
    }
    next.append(p);
    persistPairings(next);
    m_pairings = std::move(next);
    // A code serves for one pairing.
    clearPendingPairCode();
    return p;
}

// An unknown device id still rewrites the unchanged list to the store.
void IdentityService::revokePeer(const QString &peerDeviceId)
{
    QList<DevicePairing> next;
    for (const DevicePairing &p : std::as_const(m_pairings)) {
        if (p.peerDeviceId != peerDeviceId)
            next.append(p);
    }
    persistPairings(next);
    m_pairings = std::move(next);
}

QString IdentityService::signKeyHex() const
{
    return m_signingKey ? m_signingKey->publicKeyHex() : QString();
}

QString IdentityService::pinnedKeyFor(const QString &peerDeviceId) const
{
    const auto pairing = trustedPairingFor(peerDeviceId);
    return pairing ? pairing->peerPublicKeyHex : QString();
}

bool IdentityService::pinPeerKey(const QString &peerDeviceId, const QString &keyHex)
{
    if (!SigningKey::isPublicKeyHex(keyHex))
        return false;
    // Works on a copy so m_pairings changes only after the write is reached.
    QList<DevicePairing> next = m_pairings;
    for (DevicePairing &p : next) {
        if (p.peerDeviceId != peerDeviceId || p.state != PairingState::trusted)
            continue;
        // Only the pairing trust questions are answered from is pinned.
        if (!p.peerPublicKeyHex.isEmpty())
            return false;
        // Stored lowercase, so hex given in either case pins the same text.
        p.peerPublicKeyHex = keyHex.toLower();
        persistPairings(next);
        m_pairings = std::move(next);
        return true;
    }
    return false;
}

QString IdentityService::pinnedKeyCode(const DevicePairing &pairing)
{
    return SigningKey::shortCode(pairing.peerPublicKeyHex);
}

QString IdentityService::ownKeyCode() const
{
    return SigningKey::shortCode(signKeyHex());
}

void IdentityService::setDeviceName(const QString &name)
{
    // A blank name keeps the old one, but the identity is still rewritten to the store.
    const QString trimmed = name.trimmed();
    DeviceIdentity renamed = device();
    if (!trimmed.isEmpty())
        renamed.deviceName = trimmed;
    persistDevice(renamed);
    m_device = std::move(renamed);
}

void IdentityService::setDisplayName(const QString &name)
{
    const QString trimmed = name.trimmed();
    VaultIdentity renamed = vault();
    if (!trimmed.isEmpty())
        renamed.displayName = trimmed;
    persistVault(renamed);
    m_vault = std::move(renamed);
}

QString IdentityService::beginPairingOffer()
{
    // bounded(900000) gives 0 to 899999; adding 100000 yields 100000 to 999999, always six digits
    // with no leading zero.
    const QString code = QString::number(QRandomGenerator::system()->bounded(900000) + 100000);
    const Timestamp expiry = m_clock() + kPairCodeLife;
    m_prefs.setText(kPendingCodeKey, code);
    m_prefs.setText(kPendingExpiryKey, QString::fromStdString(isotime::format(expiry)));
    m_pendingPairCode = code;
    m_pendingPairExpiry = expiry;
    return code;
}

bool IdentityService::hasValidPendingCode() const
{
    // Expiry must lie strictly after now, so at the exact expiry instant the code is already
    // invalid.
    return m_pendingPairCode && m_pendingPairExpiry && *m_pendingPairExpiry > m_clock();
}

bool IdentityService::verifyOfferCode(const QString &code) const
{
    // Only the entered code is trimmed: " 123456 " matches a pending 123456.
    return hasValidPendingCode() && *m_pendingPairCode == code.trimmed();
}

// Memory is cleared before the store, so the code stops verifying even if a store removal throws.
void IdentityService::clearPendingPairCode()
{
    m_pendingPairCode.reset();
    m_pendingPairExpiry.reset();
    m_prefs.remove(kPendingCodeKey);
    m_prefs.remove(kPendingExpiryKey);
}

void IdentityService::persistVault(const VaultIdentity &vault)
{
    m_prefs.setText(kVaultKey, compactText(vault.toJson()));
}

void IdentityService::persistDevice(const DeviceIdentity &device)
{
    m_prefs.setText(kDeviceKey, compactText(device.toJson()));
}

// The whole list is rewritten on every change; there is no per-pairing update.
void IdentityService::persistPairings(const QList<DevicePairing> &pairings)
{
    boost::json::array array;
    array.reserve(size_t(pairings.size()));
    for (const DevicePairing &p : pairings)
        array.push_back(p.toJson());
    m_prefs.setText(kPairingsKey, compactText(array));
}

} // namespace tallowick
