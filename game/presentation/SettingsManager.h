#pragma once
#include "engine/core/Ref.h"
#include "engine/files/Asset.h"

namespace Orvo::Managers {

// The player's settings. Vibration is stored at every change ("VibrationState", 1 on, 0 off,
// absent reads on) and announced on the bus at start and at every change, so the game panel's
// toggle follows it. Sound on/off and volume are the engine's stored sound setting, which the
// window's M key changes too.
class SettingsManager : public Engine::DataAsset {
public:
    bool VibOn() const { return vibOn; }

    void Initialize();
    // The game panel's vibration button calls ChangeVib(!VibOn()).
    void ChangeVib(bool newVib);

    bool SoundOn() const;
    float Volume() const;
    void ChangeSound(bool on);
    // Clamped to [0, 1].
    void ChangeVolume(float volume);

    void VisitFields(Engine::FieldVisitor& v) override;

private:
    bool vibOn = true;
};

} // namespace Orvo::Managers
