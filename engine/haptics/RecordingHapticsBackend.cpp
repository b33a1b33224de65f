/*
 * Logs each haptic request together with the pattern it resolves to.
 */
#include "engine/haptics/RecordingHapticsBackend.h"

#include "engine/core/Context.h"
#include "engine/core/Time.h"

namespace Engine {

void RecordingHapticsBackend::Play(HapticTypes type, bool defaultToRegularVibrate, bool allowRumble,
                                   Component* owner, int controllerId) {
    float time = Context::TryCurrent() ? Time::time() : 0.f;
    // allowRumble is stored but does not affect the pattern: Selection with the fallback logs 0.5,
    // 0.5, 200 ms even when rumble is off.
    records.Add({type, defaultToRegularVibrate, allowRumble, Ref<Component>(owner), controllerId,
                 PatternToPlay(type, defaultToRegularVibrate), time});
}

} // namespace Engine
