/*
 * Defines the identity entry, whose default creation always throws, so only an override supplies
 * an identity.
 */
#include "identityproviders.h"

#include "services/identityservice.h"

namespace tallowick {

const Provider<IdentityService> identityServiceProvider{
    "identityServiceProvider", [](ServiceRegistry &) -> std::shared_ptr<IdentityService> {
        throw UnimplementedError("IdentityService must be overridden in main");
    }};

} // namespace tallowick
