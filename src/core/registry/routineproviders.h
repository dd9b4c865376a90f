#pragma once

#include "registry/serviceregistry.h"

namespace tallowick {

class RoutineEngine;

// The routine engine over the schedule repository and the sync service. It
// reads the note repository too, so that exists before the engine. The
// sound and the fire action are installed by the application root.
extern const Provider<RoutineEngine> routineEngineProvider;

} // namespace tallowick
