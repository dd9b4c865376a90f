/*
 * Converts pairing states to their stored names and back; pending has no name test of its own, so
 * any unrecognised or empty name reads as pending.
 */
#include "pairingstate.h"

namespace tallowick {

QString pairingStateName(PairingState state)
{
    switch (state) {
    case PairingState::trusted:
        return QStringLiteral("trusted");
    case PairingState::revoked:
        return QStringLiteral("revoked");
    case PairingState::pending:
        // Falls through to the shared return, which also answers an out-of-range value.
        break;
    }
    return QStringLiteral("pending");
}

PairingState pairingStateFromName(const QString &name)
{
    if (name == QLatin1String("trusted"))
        return PairingState::trusted;
    if (name == QLatin1String("revoked"))
        return PairingState::revoked;
    return PairingState::pending;
}

} // namespace tallowick
