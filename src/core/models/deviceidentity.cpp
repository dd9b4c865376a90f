/*
 * Creates, fingerprints and serialises device identities. create() draws 32 random bytes, stores
 * them as hex in privateKeyHex, and stores the hex SHA-256 of those bytes in publicKeyHex.
 * fingerprint() hashes that hex text again to give a short code. fromJson() and toJson() convert
 * to and from the five-key JSON form.
 */
#include "deviceidentity.h"

#include "models/jsonread.h"
#include "util/json.h"
#include "util/securerandom.h"

#include <QCryptographicHash>

namespace tallowick {

DeviceIdentity DeviceIdentity::create(const QString &name, const QString &role)
{
    const QByteArray secret = secureRandomBytes(32);
    DeviceIdentity d;
    d.deviceId = uuidPrefixedId("dev_", 16);
    d.deviceName = name;
    d.role = role;
    d.privateKeyHex = QString::fromLatin1(secret.toHex());
    // Gives 64 hex digits: the SHA-256 of the raw random bytes, not of their hex text.
    d.publicKeyHex =
        QString::fromLatin1(QCryptographicHash::hash(secret, QCryptographicHash::Sha256).toHex());
    return d;
}

QString fingerprintOf(const QString &publicKeyHex)
{
    const QByteArray digest = QCryptographicHash::hash(publicKeyHex.toUtf8(), QCryptographicHash::Sha256);
    // Hashes the UTF-8 of the hex text, upper-cases the 64-digit digest and keeps the first six,
    // so even an empty key yields a six-character code.
    return QString::fromLatin1(digest.toHex()).toUpper().left(6);
}

QString DeviceIdentity::fingerprint() const
{
    return fingerprintOf(publicKeyHex);
}

DeviceIdentity DeviceIdentity::fromJson(const boost::json::object &o)
{
    using namespace jsonread;
    DeviceIdentity d;
    d.deviceId = requiredText(o, "DeviceIdentity", "deviceId");
    // These fallbacks match the member initialisers, so a record without a name or role reads back
    // like a default-built identity.
    d.deviceName = text(o, "DeviceIdentity", "deviceName").value_or(QStringLiteral("Tallowick Device"));
    d.role = text(o, "DeviceIdentity", "role").value_or(QStringLiteral("desktop"));
    d.publicKeyHex = text(o, "DeviceIdentity", "publicKeyHex").value_or(QString());
    d.privateKeyHex = text(o, "DeviceIdentity", "privateKeyHex").value_or(QString());
    return d;
}

boost::json::object DeviceIdentity::toJson() const
{
    boost::json::object o;
    o.reserve(5);
    o.emplace("deviceId", json::fromQString(deviceId));
    o.emplace("deviceName", json::fromQString(deviceName));
    o.emplace("role", json::fromQString(role));
    o.emplace("publicKeyHex", json::fromQString(publicKeyHex));
    o.emplace("privateKeyHex", json::fromQString(privateKeyHex));
    return o;
}

} // namespace tallowick
