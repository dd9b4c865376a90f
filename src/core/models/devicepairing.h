#pragma once

#include "models/pairingstate.h"
#include "util/isotime.h"

#include <boost/json.hpp>

#include <QString>

namespace tallowick {

// One device this device has paired with. Trust belongs to the peer's device
// id, never to a network address.
class DevicePairing
{
public:
    QString pairingId;
    QString peerDeviceId;
    QString peerDeviceName = QStringLiteral("Peer");
    QString peerFingerprint;
    QString peerPublicKeyHex;
    QString vaultId;
    PairingState state = PairingState::pending;
    Timestamp pairedAt{};

    // Raises DecodeError when an id is missing or a value has the wrong type;
    // a missing or unreadable time reads as now.
    static DevicePairing fromJson(const boost::json::object &o);
    boost::json::object toJson() const;

    bool operator==(const DevicePairing &) const = default;
};

} // namespace tallowick
