/*
 * Shows the sound, volume and vibration settings and changes them from button presses. The panel
 * keeps no copy of the values: each button writes to the settings manager, and Refresh then reads
 * everything back into the labels and the bar.
 */
#include "game/ui/SettingsPanel.h"

#include <cmath>
#include <string>

#include "engine/files/FieldVisitor.h"
#include "game/core/MainManager.h"
#include "game/presentation/SettingsManager.h"

namespace Orvo::Managers::Menu {

void SettingsPanel::VisitFields(Engine::FieldVisitor& v) {
    PanelManager::VisitFields(v);
    v.Field("soundText", soundText);
    v.Field("volumeText", volumeText);
    v.Field("volumeFill", volumeFill);
    v.Field("vibText", vibText);
}

void SettingsPanel::Start() {
    // The panel sets itself up here, as MenuManager initializes only its own four panels. The
    // canvas group must be found before HandleOpen can fade it.
    PanelManager::Initialize();
    Refresh();
}

void SettingsPanel::HandleOpen() {
    // Settings may have changed elsewhere while the panel was closed, so the labels are updated
    // before it fades in.
    Refresh();
    Appear(nullptr);
}

void SettingsPanel::HandleClose() { Disappear(); }

void SettingsPanel::HandleSoundButton() {
    if (auto* settings = MainManager::Instance()->SettingsManager())
        settings->ChangeSound(!settings->SoundOn());
    Refresh();
}

void SettingsPanel::HandleVolumeDown() {
    auto* settings = MainManager::Instance()->SettingsManager();
    // On the grid of steps, so five presses from the top reach exactly nothing.
    if (settings) settings->ChangeVolume(std::round(settings->Volume() / kVolumeStep - 1.f) * kVolumeStep);
    Refresh();
}

void SettingsPanel::HandleVolumeUp() {
    auto* settings = MainManager::Instance()->SettingsManager();
    if (settings) {
        // Rounding snaps to the grid as well as stepping: with a step of 0.2, a volume of 0.65
        // gives 3.25 + 1 = 4.25, rounds to 4 and becomes 0.8.
        settings->ChangeVolume(std::round(settings->Volume() / kVolumeStep + 1.f) * kVolumeStep);
        // Turning the volume up is asking to hear it.
        if (!settings->SoundOn()) settings->ChangeSound(true);
    }
    Refresh();
}

void SettingsPanel::HandleVibButton() {
    if (auto* settings = MainManager::Instance()->SettingsManager()) settings->ChangeVib(!settings->VibOn());
    Refresh();
}

void SettingsPanel::Refresh() {
    // With no manager to read from, the labels keep their last text.
    auto* settings = MainManager::Instance() ? MainManager::Instance()->SettingsManager() : nullptr;
    if (!settings) return;
    if (soundText) soundText->text = settings->SoundOn() ? "SOUND: ON" : "SOUND: OFF";
    const float volume = settings->Volume();
    // Rounded, not cut off, so a product that lands at 59.99999 reads as 60%.
    if (volumeText)
        volumeText->text = "VOLUME " + std::to_string(static_cast<int>(std::lround(volume * 100))) + "%";
    if (volumeFill) volumeFill->SetFillAmount(volume);
    if (vibText) vibText->text = settings->VibOn() ? "VIBRATION: ON" : "VIBRATION: OFF";
}

} // namespace Orvo::Managers::Menu
