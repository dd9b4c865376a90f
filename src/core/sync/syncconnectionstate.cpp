/*
 * Gives each connection state a fixed name, spelled like its enumerator, for the settings screen
 * and debug output.
 */
#include "syncconnectionstate.h"

namespace tallowick {

QString syncConnectionStateName(SyncConnectionState state)
{
    switch (state) {
    case SyncConnectionState::offline:
        return QStringLiteral("offline");
    case SyncConnectionState::advertising:
        return QStringLiteral("advertising");
    case SyncConnectionState::searching:
        return QStringLiteral("searching");
    case SyncConnectionState::connecting:
        return QStringLiteral("connecting");
    case SyncConnectionState::connected:
        return QStringLiteral("connected");
    case SyncConnectionState::hosting:
        return QStringLiteral("hosting");
    case SyncConnectionState::error:
        return QStringLiteral("error");
    }
    // Reached only by a value outside the enumerators, such as a cast integer, which then reads as
    // "offline".
    return QStringLiteral("offline");
}

} // namespace tallowick
