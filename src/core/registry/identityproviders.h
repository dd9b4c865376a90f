#pragma once

#include "registry/serviceregistry.h"

namespace tallowick {

class IdentityService;

// Must be overridden by the entry with the identity it has initialised: the
// identity is read before the first window, and a stored identity that does
// not decode stops the start there.
extern const Provider<IdentityService> identityServiceProvider;

} // namespace tallowick
