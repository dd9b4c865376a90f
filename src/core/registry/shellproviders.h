#pragma once

#include "home/intstate.h"
#include "registry/serviceregistry.h"

namespace tallowick {

// The index of the shown home tab, initially 0. The shell and the programmer
// API's tab command both write it; the shell follows its `changed` signal.
extern const Provider<IntState> shellTabIndexProvider;

} // namespace tallowick
