#pragma once
#include <vector>

#include "engine/core/Ref.h"
#include "engine/haptics/HapticsBackend.h"
#include "engine/scene/Component.h"

namespace Engine {

// Plays nothing and remembers every request, for tests and headless runs (the autopilot can tell
// from it that a catch was felt).
class RecordingHapticsBackend final : public HapticsBackend {
public:
    struct Record {
        HapticTypes type;
        bool defaultToRegularVibrate;
        bool allowRumble;
        Ref<Component> owner;
        int controllerId;
        // What a rumble device would have played for this request.
        RumblePattern pattern;
        // Game time of the request; 0 when no engine runtime is running.
        float time;
    };

    // Every request in order; tests read and clear it.
    std::vector<Record> records;
    // What SupportsHaptics answers, so tests can play a device without haptics.
    bool supported = true;

    const char* name() const override { return "recording"; }
    bool SupportsHaptics() override { return supported; }
    void Play(HapticTypes type, bool defaultToRegularVibrate, bool allowRumble, Component* owner,
              int controllerId) override;
};

} // namespace Engine
