#pragma once

#include "registry/serviceregistry.h"

namespace tallowick {

class DebugCommandBus;

// Creates the command bus with the program's commands and makes it the
// process-wide current bus; disposing the entry clears that again (only if
// the current bus is still this one).
extern const Provider<DebugCommandBus> debugCommandBusProvider;

} // namespace tallowick
