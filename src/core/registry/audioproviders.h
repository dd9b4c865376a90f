#pragma once

#include "registry/serviceregistry.h"

#include <functional>
#include <memory>

namespace tallowick {

class AudioPlayer;
class AudioService;

// Makes the player of the process's audio service. The core cannot reach an
// audio device, so by default every sound fails soft (the headless node);
// the windowed entry overrides this with a factory of real players.
using AudioPlayerFactory = std::function<std::unique_ptr<AudioPlayer>()>;
extern const Provider<AudioPlayerFactory> audioPlayerFactoryProvider;

// The one audio service of the run, with a new player from the factory and
// the settings the entry point has overridden.
extern const Provider<AudioService> audioServiceProvider;

} // namespace tallowick
