/*
 * Defines the routine engine entry. It reads the schedule, note, sync and audio entries in that
 * order, so disposal in reverse order stops the engine before any of them goes. The engine's sound
 * player forwards each name to the audio service.
 */
#include "registry/routineproviders.h"

#include "registry/audioproviders.h"
#include "registry/storeproviders.h"
#include "registry/syncproviders.h"
#include "routines/routineengine.h"
#include "services/audioservice.h"

namespace tallowick {

const Provider<RoutineEngine> routineEngineProvider{
    "routineEngineProvider",
    [](ServiceRegistry &registry) {
        ScheduleRepository &schedules = registry.read(scheduleRepositoryProvider);
        // The result is unused; the read only makes the note repository exist before the engine.
        registry.read(noteRepositoryProvider);
        SyncService &sync = registry.read(syncServiceProvider);
        // Read first, so the audio service is disposed after the engine.
        AudioService &audio = registry.read(audioServiceProvider);
        // The lambda keeps only a reference to the audio service; the engine's disposer stops it
        // before the audio entry is released.
        return std::make_shared<RoutineEngine>([&audio](const QString &name) { audio.play(name); }, schedules,
                                               &sync);
    },
    [](RoutineEngine &engine) { engine.stop(); }};

} // namespace tallowick
