#include "movingproviders.h"

#include "registry/syncproviders.h"
#include "sync/syncservice.h"

namespace tallowick {

namespace {

// The application's moving repository pushes every stored write to paired
// devices through the sync service, like the note repository.
std::shared_ptr<MovingRepository> makeMovingRepository(ServiceRegistry &registry)
{
    SyncService &sync = registry.read(syncServiceProvider);
    return std::make_shared<MovingRepository>(registry.database(), &sync);
}

} // namespace

const Provider<MovingRepository> movingRepositoryProvider{"movingRepositoryProvider", &makeMovingRepository};

} // namespace tallowick
