/*
 * Defines the widget config entry, whose default creation throws, so a read before an override
 * fails and leaves no slot.
 */
#include "widgetproviders.h"

#include "services/widgetconfigservice.h"

namespace tallowick {

const Provider<WidgetConfigService> widgetConfigServiceProvider{
    "widgetConfigServiceProvider", [](ServiceRegistry &) -> std::shared_ptr<WidgetConfigService> {
        throw UnimplementedError("WidgetConfigService must be overridden in main");
    }};

} // namespace tallowick
