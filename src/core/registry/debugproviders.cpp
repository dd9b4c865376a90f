/*
 * Defines the debug command bus entry, whose bus keeps the registry's address and becomes the
 * current bus.
 */
#include "debugproviders.h"

#include "debug/debugcommandbus.h"

namespace tallowick {

const Provider<DebugCommandBus> debugCommandBusProvider{
    "debugCommandBusProvider",
    [](ServiceRegistry &registry) {
        auto bus = std::make_shared<DebugCommandBus>(&registry);
        bus->registerDefaults();
        // The bus becomes current only after its default commands are registered.
        DebugCommandBus::setCurrent(bus.get());
        return bus;
    },
    [](DebugCommandBus &bus) { DebugCommandBus::clearCurrent(&bus); }};

} // namespace tallowick
