/*
 * Keeps the vibration flag in step with the stored preference and the event bus, while the sound
 * calls pass straight to the engine and leave no copy here.
 */
#include "game/presentation/SettingsManager.h"

#include "engine/files/FieldVisitor.h"
#include "engine/prefs/Preferences.h"
#include "engine/runtime/SoundSettings.h"
#include "game/core/EventRunner.h"

namespace Orvo::Managers {

void SettingsManager::VisitFields(Engine::FieldVisitor& v) { v.Field("vibOn", vibOn); }

void SettingsManager::Initialize() {
    // Any stored number other than 1 reads as off.
    vibOn = Engine::Preferences::GetInt("VibrationState", 1) == 1;
    Events::EventRunner::ChangeVibMode(vibOn);
}

void SettingsManager::ChangeVib(bool newVib) {
    // Set before the announcement, so a listener that asks VibOn() gets the new value.
    vibOn = newVib;
    Engine::Preferences::SetInt("VibrationState", vibOn ? 1 : 0);
    Events::EventRunner::ChangeVibMode(vibOn);
}

bool SettingsManager::SoundOn() const { return Engine::SoundSettings::soundOn(); }
float SettingsManager::Volume() const { return Engine::SoundSettings::volume(); }
void SettingsManager::ChangeSound(bool on) { Engine::SoundSettings::SetSoundOn(on); }
void SettingsManager::ChangeVolume(float volume) { Engine::SoundSettings::SetVolume(volume); }

} // namespace Orvo::Managers
