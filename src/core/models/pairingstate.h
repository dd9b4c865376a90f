#pragma once

#include <QString>

namespace tallowick {

// Only `trusted` is ever assigned by this device; the others are read back
// when a store holds them and never count as trust.
enum class PairingState { pending, trusted, revoked };

QString pairingStateName(PairingState state);
// Any name other than the three reads as `pending`.
PairingState pairingStateFromName(const QString &name);

} // namespace tallowick
