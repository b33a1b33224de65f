#pragma once

#include "engine/haptics/HapticTypes.h"

namespace Engine {

class Component;

// Where haptic requests end up: a device layer, or a recorder for tests and headless runs.
class HapticsBackend {
public:
    virtual ~HapticsBackend() = default;
    virtual const char* name() const = 0;
    virtual bool SupportsHaptics() = 0;
    // `owner` is the component that asked (may be null); `controllerId` is a controller's SDL
    // instance id, or -1 for every controller.
    virtual void Play(HapticTypes type, bool defaultToRegularVibrate, bool allowRumble, Component* owner,
                      int controllerId) = 0;
};

} // namespace Engine
