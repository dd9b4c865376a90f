#include "movingproviders.h"

namespace tallowick {

namespace {

std::shared_ptr<MovingRepository> makeMovingRepository(ServiceRegistry &registry)
{
    // The live push target is the sync service; until the registry has an
    // entry for it the application's repository stores without pushing.
    // Once it exists, read it here and pass it as the second argument.
    NotePushTarget *sync = nullptr;
    return std::make_shared<MovingRepository>(registry.database(), sync);
}

} // namespace

const Provider<MovingRepository> movingRepositoryProvider{"movingRepositoryProvider", &makeMovingRepository};

} // namespace tallowick
