#pragma once

namespace Engine {

// The player's sound: on or off, and a volume from 0 to 1, kept in the preference store ("SoundOn",
// 1 on and 0 off, absent reads on; "SoundVolume", absent reads 1) and applied as the running
// engine's listener gain. The window's M key and the game's settings panel change the same
// setting, so either is remembered and each sees what the other did.
class SoundSettings {
public:
    static constexpr const char* kSoundOnKey = "SoundOn";
    static constexpr const char* kVolumeKey = "SoundVolume";

    static bool soundOn();
    static float volume();
    // Store the setting and apply it at once.
    static void SetSoundOn(bool on);
    static void SetVolume(float volume);
    // The listener gain the setting asks for: the volume, or 0 while the sound is off.
    static float Gain();
    // Sets the running engine's listener gain from the store (where there is sound).
    static void Apply();
};

} // namespace Engine
