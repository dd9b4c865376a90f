/*
 * Creates and stores the vault's identity: an id from uuidPrefixedId with the prefix "usr_", the
 * display name "Me", and a 32-byte random secret kept as 64 lowercase hex characters.
 */
#include "vaultidentity.h"

#include "models/jsonread.h"
#include "util/json.h"
#include "util/securerandom.h"

namespace tallowick {

VaultIdentity VaultIdentity::create()
{
    VaultIdentity v;
    v.vaultId = uuidPrefixedId("usr_", 16);
    v.displayName = QStringLiteral("Me");
    v.vaultSecretHex = QString::fromLatin1(secureRandomBytes(32).toHex());
    return v;
}

VaultIdentity VaultIdentity::fromJson(const boost::json::object &o)
{
    using namespace jsonread;
    VaultIdentity v;
    v.vaultId = requiredText(o, "VaultIdentity", "vaultId");
    v.displayName = text(o, "VaultIdentity", "displayName").value_or(QStringLiteral("Me"));
    // A missing secret reads as empty text; no new secret is generated on reading.
    v.vaultSecretHex = text(o, "VaultIdentity", "vaultSecretHex").value_or(QString());
    return v;
}

boost::json::object VaultIdentity::toJson() const
{
    boost::json::object o;
    o.reserve(3);
    o.emplace("vaultId", json::fromQString(vaultId));
    o.emplace("displayName", json::fromQString(displayName));
    o.emplace("vaultSecretHex", json::fromQString(vaultSecretHex));
    return o;
}

} // namespace tallowick
