#pragma once

#include <QMetaType>
#include <QString>

namespace tallowick {

// Where the sync service stands; the settings screen and debug commands show
// it with the service's message.
enum class SyncConnectionState {
    offline,
    advertising,
    searching,
    connecting,
    connected,
    hosting,
    error,
};

QString syncConnectionStateName(SyncConnectionState state);

} // namespace tallowick

Q_DECLARE_METATYPE(tallowick::SyncConnectionState)
