/*
 * Turns plain calls into raises on the main manager's event bus, building the argument record
 * where an event has one. The records are locals that last just as long as the raise, which runs
 * its listeners before it returns. A listener that needs a value later must therefore copy it and
 * not keep the pointer.
 */
#include "game/core/EventRunner.h"

#include "engine/prefs/Preferences.h"
#include "game/core/EventManager.h"
#include "game/core/MainManager.h"

namespace Orvo::Managers::Events {
namespace {
// Needs a main manager that has already been initialised, as its bus pointer is null until then.
EventManager& Bus() { return *MainManager::Instance()->EventManager(); }
} // namespace

void EventRunner::LevelStart() {
    // With no stored "Level" the record carries 0, and the empty aim tells listeners that no tap
    // raised the start.
    LevelStartArgs args(Engine::Preferences::GetInt("Level", 0), std::nullopt);
    Bus().InvokeEvent(EventTypes::LevelStart, &args);
}
void EventRunner::LevelStart(const glm::vec3& aim) {
    LevelStartArgs args(Engine::Preferences::GetInt("Level", 0), aim);
    Bus().InvokeEvent(EventTypes::LevelStart, &args);
}
void EventRunner::LevelFail() { Bus().InvokeEvent(EventTypes::LevelFail, nullptr); }
void EventRunner::LevelSuccess() { Bus().InvokeEvent(EventTypes::LevelSuccess, nullptr); }
void EventRunner::LevelFinish() { Bus().InvokeEvent(EventTypes::LevelFinish, nullptr); }
void EventRunner::LevelRestart() { Bus().InvokeEvent(EventTypes::LevelRestart, nullptr); }
void EventRunner::LoadSceneStart(bool levelFinish) {
    BoolArgs args(levelFinish);
    Bus().InvokeEvent(EventTypes::LoadSceneStart, &args);
}
void EventRunner::LoadSceneFinish() { Bus().InvokeEvent(EventTypes::LoadSceneFinish, nullptr); }
void EventRunner::ChangeVibMode(bool vibModeOn) {
    BoolArgs args(vibModeOn);
    Bus().InvokeEvent(EventTypes::VibrationChange, &args);
}
void EventRunner::EarnCurrency(int currencyId, int amount, bool addIncrementally) {
    CurrencyArgs args(currencyId, amount, addIncrementally);
    Bus().InvokeEvent(EventTypes::CurrencyEarned, &args);
}
// Goes to the separate stationary chain, so listeners must join through RegisterOnStationary to
// hear it.
void EventRunner::Stationary(Vector3Args* args) { Bus().RunOnStationary(args); }
void EventRunner::HoldStart(Vector3Args* args) { Bus().InvokeEvent(EventTypes::OnHoldStart, args); }
void EventRunner::HoldFinish(Vector3Args* args) { Bus().InvokeEvent(EventTypes::OnHoldFinish, args); }

} // namespace Orvo::Managers::Events
