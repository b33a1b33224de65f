#pragma once
#include <cstddef>

#include "engine/core/RecordLog.h"
#include "engine/core/Ref.h"
#include "engine/haptics/HapticsBackend.h"
#include "engine/scene/Component.h"

namespace Engine {

// Plays nothing and remembers the latest requests, for tests and headless runs (the autopilot can
// tell from it that a catch was felt).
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

    // The latest requests, oldest first; bounded so a long headless run neither grows nor
    // allocates for it. Tests read and clear it.
    static constexpr size_t kRecordCapacity = 1024;
    RecordLog<Record> records{kRecordCapacity};
    // What SupportsHaptics answers, so tests can play a device without haptics.
    bool supported = true;

    const char* name() const override { return "recording"; }
    bool SupportsHaptics() override { return supported; }
    void Play(HapticTypes type, bool defaultToRegularVibrate, bool allowRumble, Component* owner,
              int controllerId) override;
};

} // namespace Engine
