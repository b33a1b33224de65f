#pragma once

#include "engine/haptics/HapticsBackend.h"

namespace Engine {

// Haptics in the browser: the page's vibration call, which phones answer and desktops mostly do
// not have. A vibration has a length but no strength, so each kind plays its burst's length. Where
// there is no vibration call, or the player has not touched the page yet (browsers refuse the call
// before that, with a console complaint), nothing plays. Built for the browser only.
class BrowserVibrationHapticsBackend final : public HapticsBackend {
public:
    const char* name() const override { return "browser-vibration"; }
    bool SupportsHaptics() override;
    // The device's own motor: controller ids and the rumble switch are about game controllers.
    void Play(HapticTypes type, bool defaultToRegularVibrate, bool allowRumble, Component* owner,
              int controllerId) override;
};

} // namespace Engine
