/*
 * Shared guards for audio backends: they bring pitch and volume into a usable range and report bad
 * ids and null clips by throwing.
 */
#include "engine/audio/AudioBackend.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace Engine {

float AudioBackend::SanitizePitch(float pitch) {
    // std::clamp would let NaN through, so this test comes first; infinity also gives 1, not
    // kMaxPitch.
    if (!std::isfinite(pitch)) return 1.f;
    return std::clamp(pitch, kMinPitch, kMaxPitch);
}

float AudioBackend::SanitizeVolume(float volume) {
    if (!std::isfinite(volume)) return 0.f;
    return std::max(volume, 0.f);
}

void AudioBackend::UnknownSource(int source) {
    throw std::invalid_argument("audio: no source with id " + std::to_string(source));
}

void AudioBackend::NullClip(int source) {
    throw std::invalid_argument("audio: source " + std::to_string(source) + " was asked to play a null clip");
}

} // namespace Engine
