#include "registry/stickyproviders.h"

#include "stickies/inappstickybridge.h"
#include "stickies/stickycontroller.h"

namespace tallowick {

const Provider<StickyController> stickyControllerProvider{"stickyControllerProvider", [](ServiceRegistry &) {
                                                              return std::make_shared<StickyController>(
                                                                  std::make_unique<InAppStickyBridge>());
                                                          }};

} // namespace tallowick
