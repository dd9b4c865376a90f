#pragma once

#include "registry/serviceregistry.h"

namespace tallowick {

class MultiWindowFacility;
class StickyController;

// The one sticky controller of the run, showing stickies as windows through
// the multi-window facility entry.
extern const Provider<StickyController> stickyControllerProvider;
// Where sticky windows come from. Without an override (tests, tools) no
// window can be made and stickies live on the board only; the program's
// entry overrides it with its process facility.
extern const Provider<MultiWindowFacility> multiWindowFacilityProvider;

} // namespace tallowick
