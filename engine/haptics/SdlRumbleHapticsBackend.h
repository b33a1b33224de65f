#pragma once

#include "engine/haptics/HapticsBackend.h"

namespace Engine {

// Haptics as game-controller rumble through SDL, for windowed runs. It drives the controllers the
// input layer has opened and opens none itself, so it holds nothing and is harmless before SDL is
// initialised or after it has shut down: it then simply supports nothing.
class SdlRumbleHapticsBackend final : public HapticsBackend {
public:
    const char* name() const override { return "sdl-rumble"; }
    // True when at least one open controller has rumble motors.
    bool SupportsHaptics() override;
    // Rumbles every open controller with motors, or only the one whose SDL instance id is
    // `controllerId`. Nothing plays when rumble is not allowed or the kind has nothing to play.
    void Play(HapticTypes type, bool defaultToRegularVibrate, bool allowRumble, Component* owner,
              int controllerId) override;
};

} // namespace Engine
