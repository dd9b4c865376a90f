#pragma once

#include "registry/serviceregistry.h"

namespace tallowick {

class SyncService;

// A new sync service attached to the identity and settings the entry point
// has overridden; disposing the registry disconnects it and closes its
// streams. The note repository entry reads this one first, so the service
// outlives the repository that pushes to it.
extern const Provider<SyncService> syncServiceProvider;

} // namespace tallowick
