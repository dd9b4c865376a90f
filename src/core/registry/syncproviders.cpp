/*
 * Defines the sync service entry. It cannot be created until identity and settings are overridden,
 * and it disposes the service when the registry disposes.
 */
#include "syncproviders.h"

#include "registry/identityproviders.h"
#include "registry/storeproviders.h"
#include "services/identityservice.h"
#include "services/settingsservice.h"
#include "sync/syncservice.h"

namespace tallowick {

const Provider<SyncService> syncServiceProvider{
    "syncServiceProvider",
    [](ServiceRegistry &registry) {
        // Either read throws UnimplementedError when its entry is not overridden, and then no sync
        // slot is left behind.
        IdentityService &identity = registry.read(identityServiceProvider);
        SettingsService &settings = registry.read(settingsServiceProvider);
        auto service = std::make_shared<SyncService>(registry.database());
        // attach gets both services after construction; reading them first puts them earlier in
        // disposal order, so they outlast this service.
        service->attach(&identity, &settings);
        return service;
    },
    [](SyncService &service) { service.dispose(); }};

} // namespace tallowick
