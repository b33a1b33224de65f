/*
 * Keeps no copy of the sound setting: getters read the preference store each time, and setters
 * write it before Apply reads it back.
 */
#include "engine/runtime/SoundSettings.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/prefs/Preferences.h"

namespace Engine {

bool SoundSettings::soundOn() { return Preferences::GetInt(kSoundOnKey, 1) == 1; }

float SoundSettings::volume() {
    const float v = Preferences::GetFloat(kVolumeKey, 1.f);
    // A damaged record plays at full volume rather than not at all or too loud.
    return std::isfinite(v) ? std::clamp(v, 0.f, 1.f) : 1.f;
}

void SoundSettings::SetSoundOn(bool on) {
    Preferences::SetInt(kSoundOnKey, on ? 1 : 0);
    Apply();
}

void SoundSettings::SetVolume(float value) {
    // Minus infinity stores 1, not 0, because the finite test comes before the clamp; -0.2 stores
    // 0.
    Preferences::SetFloat(kVolumeKey, std::isfinite(value) ? std::clamp(value, 0.f, 1.f) : 1.f);
    Apply();
}

// Turning sound off leaves the stored volume alone, so 0.4 returns when it is turned on.
float SoundSettings::Gain() { return soundOn() ? volume() : 0.f; }

void SoundSettings::Apply() {
    if (AudioSystem* audio = AudioSystem::Current()) audio->Backend().SetListenerGain(Gain());
}

} // namespace Engine
