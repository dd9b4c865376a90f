#pragma once

#include <boost/json.hpp>

#include <QByteArray>
#include <QString>

#include <optional>

// How paired devices prove who they are on a sync connection. Each side
// sends a fresh nonce; a device whose signing key the other has pinned signs
// the fixed transcript below with its own role, so a signature only serves
// for this one connection (both nonces), these two devices, this vault and
// that role (a host's proof can never pass as a client's).
namespace tallowick::syncproof {

enum class Role { client, host };

inline const QString kChallengeEvent = QStringLiteral("auth_challenge");
inline const QString kProofEvent = QStringLiteral("auth_proof");

// 32 bytes from the secure random source, as 64 lower-case hex digits.
QString freshNonce();
// Whether text is a nonce as freshNonce writes it (hex, 64 digits).
bool isNonce(const QString &text);

// The bytes a proof signs: a fixed domain text, the role, then every value,
// each written with its length so no two different sets of values give the
// same bytes.
QByteArray transcript(Role role, const QString &clientDeviceId, const QString &hostDeviceId,
                      const QString &vaultId, const QString &clientNonce, const QString &hostNonce);

// The value of key when it is text; none otherwise.
std::optional<QString> textField(const boost::json::object *data, const char *key);

} // namespace tallowick::syncproof
