#pragma once
#include "engine/core/Ref.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/ui/PanelManager.h"

namespace Orvo::Managers::Menu {

// The settings the gear on the HUD opens: sound on or off, its volume in fifths, and vibration,
// each shown as it is stored and changed through the settings manager.
class SettingsPanel : public PanelManager {
public:
    static constexpr float kVolumeStep = 0.2f;

    void Start() override;

    void HandleOpen();
    void HandleClose();
    void HandleSoundButton();
    void HandleVolumeDown();
    void HandleVolumeUp();
    void HandleVibButton();

    // Shows the settings as they stand now.
    void Refresh();
    Engine::Text* SoundText() const { return soundText.Get(); }
    Engine::Text* VolumeText() const { return volumeText.Get(); }
    Engine::Text* VibText() const { return vibText.Get(); }
    Engine::Image* VolumeFill() const { return volumeFill.Get(); }

    void VisitFields(Engine::FieldVisitor& v) override;

private:
    Engine::Ref<Engine::Text> soundText;
    Engine::Ref<Engine::Text> volumeText;
    Engine::Ref<Engine::Image> volumeFill;
    Engine::Ref<Engine::Text> vibText;
};

} // namespace Orvo::Managers::Menu
