/*
 * Defines the shell tab index entry, a new IntState starting at 0.
 */
#include "registry/shellproviders.h"

namespace tallowick {

const Provider<IntState> shellTabIndexProvider{
    "shellTabIndexProvider", [](ServiceRegistry &) { return std::make_shared<IntState>(0); }};

} // namespace tallowick
