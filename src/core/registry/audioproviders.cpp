/*
 * Defines the audio entries: a default factory whose players are all silent, and the audio
 * service, built from one new player of whichever factory the registry holds plus the settings
 * entry.
 */
#include "registry/audioproviders.h"

#include "registry/storeproviders.h"
#include "services/audioservice.h"
#include "services/silentaudioplayer.h"

namespace tallowick {

const Provider<AudioPlayerFactory> audioPlayerFactoryProvider{
    "audioPlayerFactoryProvider", [](ServiceRegistry &) {
        // Each call of this factory makes a new silent player; the service entry calls it only
        // when the service is created.
        return std::make_shared<AudioPlayerFactory>(
            []() -> std::unique_ptr<AudioPlayer> { return std::make_unique<SilentAudioPlayer>(); });
    }};

// The settings are read first so that they outlive the service holding them.
const Provider<AudioService> audioServiceProvider{
    "audioServiceProvider", [](ServiceRegistry &registry) {
        SettingsService &settings = registry.read(settingsServiceProvider);
        const AudioPlayerFactory &factory = registry.read(audioPlayerFactoryProvider);
        // The service owns the player that factory() returns; overriding the factory entry before
        // this read changes which player it gets.
        return std::make_shared<AudioService>(factory(), settings);
    }};

} // namespace tallowick
