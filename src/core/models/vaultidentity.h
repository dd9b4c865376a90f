#pragma once

#include <boost/json.hpp>

#include <QString>

namespace tallowick {

// Whose notes these are. The secret is generated once and never leaves the
// device, not even when the device joins another vault.
class VaultIdentity
{
public:
    QString vaultId;
    QString displayName = QStringLiteral("Me");
    QString vaultSecretHex;

    // A fresh vault: "usr_" + 16 hex digits, display name "Me", 32 random bytes of secret.
    static VaultIdentity create();

    // Raises DecodeError when "vaultId" is missing or a value has the wrong type.
    static VaultIdentity fromJson(const boost::json::object &o);
    boost::json::object toJson() const;

    bool operator==(const VaultIdentity &) const = default;
};

} // namespace tallowick
