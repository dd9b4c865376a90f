#pragma once

#include <boost/json.hpp>

#include <QString>

#include <optional>

namespace tallowick {

// How a device describes itself on the LAN. Hearing one grants nothing: it is
// a candidate for pairing, not a trusted peer.
class DiscoveryAdvertisement
{
public:
    static constexpr int kDefaultPort = 8742;

    QString deviceId;
    QString deviceName;
    QString vaultId;
    QString displayName;
    QString fingerprint;
    QString version;
    QString role;
    QString host;
    int port = kDefaultPort;

    // "<name> · <fingerprint> · trusted|unpaired"
    QString label(bool trusted) const;

    // The announcement datagram's object; peers rely on its keys and order.
    boost::json::object toWire() const;

    // Reads an announcement with the defaults older and foreign peers rely on.
    // A value of the wrong JSON type makes the whole datagram unreadable:
    // nothing is returned. senderAddress stands in for a missing host.
    static std::optional<DiscoveryAdvertisement> fromWire(const boost::json::object &o,
                                                          const QString &senderAddress);

    bool operator==(const DiscoveryAdvertisement &) const = default;
};

} // namespace tallowick
