#include "engine/haptics/RecordingHapticsBackend.h"

#include "engine/core/Runtime.h"

namespace Engine {

void RecordingHapticsBackend::Play(HapticTypes type, bool defaultToRegularVibrate, bool allowRumble,
                                   Component* owner, int controllerId) {
    float time = Runtime::Exists() ? Time::time() : 0.f;
    records.push_back({type, defaultToRegularVibrate, allowRumble, Ref<Component>(owner), controllerId,
                       PatternToPlay(type, defaultToRegularVibrate), time});
}

} // namespace Engine
