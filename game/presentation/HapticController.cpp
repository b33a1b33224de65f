#include "game/presentation/HapticController.h"

#include "engine/haptics/Haptics.h"
#include "game/core/MainManager.h"
#include "game/presentation/SettingsManager.h"

namespace Orvo::Utility {

void HapticController::Vibrate(Engine::HapticTypes hapticType) {
    auto* settings = Managers::MainManager::Instance()->SettingsManager();
    if (settings && settings->VibOn()) StartRoutine(VibrateRoutine(hapticType));
}

Engine::Routine HapticController::VibrateRoutine(Engine::HapticTypes hapticType) {
    if (!vibrate) co_return;
    if (Engine::Haptics::SupportsHaptics())
        Engine::Haptics::Play(hapticType, false, true, this, -1);
    else
        Engine::Haptics::Play(hapticType, true, false, nullptr, -1);
    vibrate = false;
    co_await Engine::WaitForSeconds{kCooldown};
    vibrate = true;
}

// Deactivation stops the cooling routine half-way; without this the gate would stay shut and
// the game would never pulse again.
void HapticController::OnDisable() { vibrate = true; }

} // namespace Orvo::Utility
