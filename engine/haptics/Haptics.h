#pragma once
#include <memory>

#include "engine/haptics/HapticsBackend.h"

namespace Engine {

// The game's one entry point for haptic feedback. Requests go to the current backend, and only
// when it says the device supports haptics, so callers never need to check first. Until the game
// window exists (and always in headless runs) the backend is a RecordingHapticsBackend.
class Haptics {
public:
    static bool SupportsHaptics();
    static void Play(HapticTypes type, bool defaultToRegularVibrate = false, bool allowRumble = true,
                     Component* owner = nullptr, int controllerId = -1);

    // Null puts a fresh recording backend back.
    static void SetBackend(std::unique_ptr<HapticsBackend> backend);
    static HapticsBackend& Backend();
};

} // namespace Engine
