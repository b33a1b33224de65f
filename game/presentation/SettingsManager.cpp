/*
 * Reads the vibration flag from the preferences and writes it back on change. Both paths set
 * `vibOn` before raising the event, so a listener that asks VibOn() gets the new value.
 */
#include "game/presentation/SettingsManager.h"

#include "engine/files/FieldVisitor.h"
#include "engine/prefs/Preferences.h"
#include "game/core/EventRunner.h"

namespace Orvo::Managers {

void SettingsManager::VisitFields(Engine::FieldVisitor& v) { v.Field("vibOn", vibOn); }

void SettingsManager::Initialize() {
    // Only a stored 1 counts as on.
    vibOn = Engine::Preferences::GetInt("VibrationState", 1) == 1;
    Events::EventRunner::ChangeVibMode(vibOn);
}

void SettingsManager::ChangeVib(bool newVib) {
    vibOn = newVib;
    Engine::Preferences::SetInt("VibrationState", vibOn ? 1 : 0);
    Events::EventRunner::ChangeVibMode(vibOn);
}

} // namespace Orvo::Managers
