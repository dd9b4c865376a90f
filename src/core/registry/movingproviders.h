/*
 * Declares the moving repository entry, linked to the sync service.
 */
#pragma once

#include "moving/movingrepository.h"
#include "registry/serviceregistry.h"

namespace tallowick {

extern const Provider<MovingRepository> movingRepositoryProvider;

} // namespace tallowick
