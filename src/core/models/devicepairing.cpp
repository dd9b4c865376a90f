/*
 * Converts a device pairing to and from its eight-key JSON form. pairingId, peerDeviceId and
 * vaultId are required; the other keys fall back to defaults when they are missing or null.
 */
#include "devicepairing.h"

#include "models/jsonread.h"
#include "util/json.h"

namespace tallowick {

DevicePairing DevicePairing::fromJson(const boost::json::object &o)
{
    using namespace jsonread;
    DevicePairing p;
    p.pairingId = requiredText(o, "DevicePairing", "pairingId");
    p.peerDeviceId = requiredText(o, "DevicePairing", "peerDeviceId");
    p.peerDeviceName = text(o, "DevicePairing", "peerDeviceName").value_or(QStringLiteral("Peer"));
    p.peerFingerprint = text(o, "DevicePairing", "peerFingerprint").value_or(QString());
    p.peerPublicKeyHex = text(o, "DevicePairing", "peerPublicKeyHex").value_or(QString());
    p.vaultId = requiredText(o, "DevicePairing", "vaultId");
    // A missing state is not defaulted here: it reaches pairingStateFromName as empty text.
    p.state = pairingStateFromName(text(o, "DevicePairing", "state").value_or(QString()));
    // The fallback is the time of reading, so decoding the same record without pairedAt twice
    // gives two different timestamps.
    p.pairedAt = time(o, "DevicePairing", "pairedAt").value_or(isotime::now());
    return p;
}

boost::json::object DevicePairing::toJson() const
{
    boost::json::object o;
    o.reserve(8);
    o.emplace("pairingId", json::fromQString(pairingId));
    o.emplace("peerDeviceId", json::fromQString(peerDeviceId));
    o.emplace("peerDeviceName", json::fromQString(peerDeviceName));
    o.emplace("peerFingerprint", json::fromQString(peerFingerprint));
    o.emplace("peerPublicKeyHex", json::fromQString(peerPublicKeyHex));
    o.emplace("vaultId", json::fromQString(vaultId));
    o.emplace("state", json::fromQString(pairingStateName(state)));
    o.emplace("pairedAt", isotime::format(pairedAt));
    return o;
}

} // namespace tallowick
