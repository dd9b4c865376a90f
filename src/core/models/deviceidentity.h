#pragma once

#include <boost/json.hpp>

#include <QString>

namespace tallowick {

// Who this device is. An immutable value: changes replace it whole.
class DeviceIdentity
{
public:
    QString deviceId;
    QString deviceName = QStringLiteral("Tallowick Device");
    QString role = QStringLiteral("desktop");
    QString publicKeyHex;
    QString privateKeyHex;

    // A fresh identity: "dev_" + 16 hex digits, keys from 32 secure random bytes.
    static DeviceIdentity create(const QString &name, const QString &role);

    // What users compare when pairing: the first six upper-case hex digits of
    // the SHA-256 of the public key text. Derived, never stored.
    QString fingerprint() const;

    // Raises DecodeError when "deviceId" is missing or a value has the wrong type.
    static DeviceIdentity fromJson(const boost::json::object &o);
    boost::json::object toJson() const;

    bool operator==(const DeviceIdentity &) const = default;
};

// The fingerprint of any public key text (also of the empty one).
QString fingerprintOf(const QString &publicKeyHex);

} // namespace tallowick
