/*
 * Builds the parts of the device proof: fresh nonces, a check of nonce shape, the byte transcript
 * each side signs, and reading string fields from message data.
 */
#include "syncproof.h"

#include "services/signingkey.h"
#include "util/json.h"
#include "util/securerandom.h"

namespace tallowick::syncproof {

namespace {

// Each field is written as its UTF-8 byte length, a colon, the bytes and a newline, so no value
// can run into the next; "ab" becomes "2:ab\n".
void appendField(QByteArray &out, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    out += QByteArray::number(utf8.size());
    out += ':';
    out += utf8;
    out += '\n';
}

} // namespace

QString freshNonce()
{
    // 32 random bytes give 64 hex characters.
    return QString::fromLatin1(secureRandomBytes(32).toHex());
}

bool isNonce(const QString &text)
{
    // Same shape as a public key: 32 bytes in hex.
    return SigningKey::isPublicKeyHex(text);
}

QByteArray transcript(Role role, const QString &clientDeviceId, const QString &hostDeviceId,
                      const QString &vaultId, const QString &clientNonce, const QString &hostNonce)
{
    QByteArray out("tallowick sync device proof v1\n");
    // With the role inside the signed bytes, a client's signature never matches the host's
    // transcript over the same ids and nonces.
    appendField(out, role == Role::client ? QStringLiteral("client") : QStringLiteral("host"));
    appendField(out, clientDeviceId);
    appendField(out, hostDeviceId);
    appendField(out, vaultId);
    // Nonces are compared as bytes, whatever case the sender wrote them in.
    appendField(out, clientNonce.toLower());
    appendField(out, hostNonce.toLower());
    return out;
}

std::optional<QString> textField(const boost::json::object *data, const char *key)
{
    // Null data, a missing key or a non-string value all give nullopt.
    if (!data)
        return std::nullopt;
    const boost::json::value *v = data->if_contains(key);
    if (!v || !v->is_string())
        return std::nullopt;
    return json::toQString(v->get_string());
}

} // namespace tallowick::syncproof
