#include "registry/stickyproviders.h"

#include "multiwindow/unavailablewindowfacility.h"
#include "stickies/osmultiwindowstickybridge.h"
#include "stickies/stickycontroller.h"

namespace tallowick {

const Provider<MultiWindowFacility> multiWindowFacilityProvider{
    "multiWindowFacilityProvider", [](ServiceRegistry &) -> std::shared_ptr<MultiWindowFacility> {
        return std::make_shared<UnavailableWindowFacility>();
    }};

// The facility is read first, so it is created before the controller and
// released after it.
const Provider<StickyController> stickyControllerProvider{
    "stickyControllerProvider", [](ServiceRegistry &registry) {
        MultiWindowFacility &facility = registry.read(multiWindowFacilityProvider);
        return std::make_shared<StickyController>(createStickyWindowBridge(facility), &registry);
    }};

} // namespace tallowick
