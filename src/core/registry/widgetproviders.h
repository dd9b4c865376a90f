#pragma once

#include "registry/serviceregistry.h"

namespace tallowick {

class WidgetConfigService;

// Must be overridden by the entry with the initialised service.
extern const Provider<WidgetConfigService> widgetConfigServiceProvider;

} // namespace tallowick
