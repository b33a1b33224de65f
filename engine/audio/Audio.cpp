/*
 * Tries OpenAL once and falls back to the null backend, so callers get an object on either path.
 */
#include "engine/audio/Audio.h"

#include "engine/audio/NullAudioBackend.h"
#include "engine/audio/OpenALBackend.h"

namespace Engine::Audio {

std::unique_ptr<AudioBackend> CreateBackend(bool headless, std::function<void(std::string)> warn,
                                            const std::string& deviceName) {
    if (headless) return std::make_unique<NullAudioBackend>();
    std::string error;
    if (auto openal = OpenALBackend::Open(deviceName, error, warn)) return openal;
    // Calling an empty std::function throws, hence the test.
    if (warn) warn("audio: " + error + "; sound is off");
    return std::make_unique<NullAudioBackend>();
}

} // namespace Engine::Audio
