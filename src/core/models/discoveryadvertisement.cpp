/*
 * Encodes and decodes the LAN discovery announcement. toWire() writes a fixed tag and a version
 * marker ahead of the device fields. fromWire() reads the current keys and also the short keys
 * "id", "name" and "v", and fills in defaults for anything missing or null. The helpers report a
 * type error by throwing the private WrongType, and one catch in fromWire() turns it into an empty
 * result, so a single bad value discards the whole datagram.
 */
#include "discoveryadvertisement.h"

#include "util/json.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tallowick {

namespace {

// Thrown and caught only within this file. It carries no message, because the caller learns
// nothing beyond "unreadable".
struct WrongType
{
};

// Only the keys actually consulted are type-checked: a fallback key is read
// only when the preferred one is missing.
const boost::json::value *present(const boost::json::object &o, const char *key)
{
    const auto *v = o.if_contains(key);
    return v && !v->is_null() ? v : nullptr;
}

std::optional<QString> optionalText(const boost::json::object &o, const char *key)
{
    const auto *v = present(o, key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        throw WrongType{};
    return json::toQString(v->get_string());
}

std::optional<QString> textOr(const boost::json::object &o, const char *key, const char *fallbackKey)
{
    if (auto t = optionalText(o, key))
        return t;
    return optionalText(o, fallbackKey);
}

// Accepts any JSON number. Doubles are truncated towards zero and values outside the int range are
// clamped: for example, 70000.9 becomes 70000 and 1e12 becomes the int maximum.
int truncatedPort(const boost::json::value &v)
{
    constexpr double lo = std::numeric_limits<int>::min();
    constexpr double hi = std::numeric_limits<int>::max();
    double d = 0;
    if (v.is_int64())
        d = double(v.get_int64());
    else if (v.is_uint64())
        d = double(v.get_uint64());
    else if (v.is_double())
        d = std::trunc(v.get_double());
    else
        throw WrongType{};
    return int(std::clamp(d, lo, hi));
}

} // namespace

QString DiscoveryAdvertisement::label(bool trusted) const
{
    return deviceName + QStringLiteral(" · ") + fingerprint + QStringLiteral(" · ") +
           (trusted ? QStringLiteral("trusted") : QStringLiteral("unpaired"));
}

boost::json::object DiscoveryAdvertisement::toWire() const
{
    boost::json::object o;
    o.reserve(11);
    o.emplace("t", "tallowick");
    o.emplace("v", 1);
    o.emplace("device_id", json::fromQString(deviceId));
    o.emplace("device_name", json::fromQString(deviceName));
    o.emplace("user_id", json::fromQString(vaultId));
    o.emplace("display_name", json::fromQString(displayName));
    o.emplace("fingerprint", json::fromQString(fingerprint));
    o.emplace("version", json::fromQString(version));
    o.emplace("role", json::fromQString(role));
    o.emplace("port", port);
    o.emplace("host", json::fromQString(host));
    return o;
}

std::optional<DiscoveryAdvertisement> DiscoveryAdvertisement::fromWire(const boost::json::object &o,
                                                                       const QString &senderAddress)
{
    try {
        DiscoveryAdvertisement ad;
        const QString host = optionalText(o, "host").value_or(QString()).trimmed();
        // A blank or whitespace-only host counts as missing, so the datagram's sender address is
        // used instead.
        ad.host = host.isEmpty() ? senderAddress : host;
        ad.deviceId = textOr(o, "device_id", "id").value_or(QString());
        ad.deviceName = textOr(o, "device_name", "name").value_or(QStringLiteral("Peer"));
        ad.vaultId = optionalText(o, "user_id").value_or(QString());
        ad.displayName = optionalText(o, "display_name").value_or(QString());
        ad.fingerprint = optionalText(o, "fingerprint").value_or(QStringLiteral("??????"));
        const auto *version = present(o, "version");
        if (!version)
            version = present(o, "v");
        // Any JSON type is accepted here and turned into text. A numeric "v" therefore never makes
        // the datagram unreadable, unlike the text keys.
        ad.version = version ? json::textForm(*version) : QStringLiteral("1");
        ad.role = optionalText(o, "role").value_or(QStringLiteral("desktop"));
        const auto *port = present(o, "port");
        ad.port = port ? truncatedPort(*port) : kDefaultPort;
        return ad;
    } catch (const WrongType &) {
        return std::nullopt;
    }
}

} // namespace tallowick
