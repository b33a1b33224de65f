#pragma once
#include "engine/haptics/HapticTypes.h"
#include "engine/routines/Routine.h"
#include "game/core/MonoSingleton.h"

namespace Orvo::Utility {

// Every haptic pulse of the game goes through here: only while the vibration setting is on, and
// at most one every 0.1 s. A request that comes while the gate is closed is dropped, not queued.
class HapticController : public MonoSingleton<HapticController> {
public:
    static constexpr float kCooldown = 0.1f;

    void Vibrate(Engine::HapticTypes hapticType);
    // Whether a pulse may play now.
    bool Ready() const { return vibrate; }

    void OnDisable() override;

private:
    Engine::Routine VibrateRoutine(Engine::HapticTypes hapticType);

    bool vibrate = true;
};

} // namespace Orvo::Utility
