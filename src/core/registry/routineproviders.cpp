#include "registry/routineproviders.h"

#include "registry/storeproviders.h"
#include "registry/syncproviders.h"
#include "routines/routineengine.h"

namespace tallowick {

const Provider<RoutineEngine> routineEngineProvider{
    "routineEngineProvider",
    [](ServiceRegistry &registry) {
        ScheduleRepository &schedules = registry.read(scheduleRepositoryProvider);
        registry.read(noteRepositoryProvider);
        SyncService &sync = registry.read(syncServiceProvider);
        return std::make_shared<RoutineEngine>(RoutineEngine::SoundPlayer{}, schedules, &sync);
    },
    [](RoutineEngine &engine) { engine.stop(); }};

} // namespace tallowick
