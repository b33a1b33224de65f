#include "engine/audio/AudioTypes.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/TypeRegistry.h"

namespace Engine {

void RegisterAudioTypes() {
    // Play and Stop by name, so buttons and delayed calls in data can trigger a sound.
    TypeRegistry::Component<AudioSource>("AudioSource")
        .Method<&AudioSource::Play>("Play")
        .Method<&AudioSource::Stop>("Stop");
}

} // namespace Engine
