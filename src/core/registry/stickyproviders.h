#pragma once

#include "registry/serviceregistry.h"

namespace tallowick {

class StickyController;

// The one sticky controller of the run. Until sticky windows exist its
// bridge is the in-app one: an opened sticky is listed, and no window opens.
extern const Provider<StickyController> stickyControllerProvider;

} // namespace tallowick
