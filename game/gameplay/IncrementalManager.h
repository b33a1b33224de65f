#pragma once
#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "game/economy/UpgradeItemData.h"

namespace Orvo::GameMechanics::IncrementalIdle {
class UpgradePanel;
}
namespace Orvo::Managers {
class AudioManager;
}
namespace Orvo::Utility {
class HapticController;
}

namespace Orvo::Tidewick {

class HookController;
class MagnetController;
class SmallObjectSpawner;

// Applies the three upgrade tracks to the level: Length to the rod (and the spawner's lane
// length), Magnet force to the magnet, Income to the spawner. Once when the level starts, then
// after every purchase on a track.
class IncrementalManager : public Engine::Component {
public:
    float LengthValue = 0;
    float MagnetForceValue = 0;
    float IncomeValue = 0;

    void UpdateLengthValue();
    void UpdateMagnetForceValue();
    void UpdateIncomeValue();
    void IncLevelUp();
    // Refreshes the upgrade panel for the next round.
    void UpdateInc();
    // A developer grant of money, then everything applied again.
    void GetMoney();

    GameMechanics::IncrementalIdle::UpgradeItemData* LengthData() const { return lengthData.Get(); }
    GameMechanics::IncrementalIdle::UpgradeItemData* MagnetForceData() const { return magnetForceData.Get(); }
    GameMechanics::IncrementalIdle::UpgradeItemData* IncomeData() const { return incomeData.Get(); }

    void Start() override;
    void OnDisable() override;
    void VisitFields(Engine::FieldVisitor& v) override;

private:
    void EventRegister();
    void EventUnregister();

    Engine::Ref<GameMechanics::IncrementalIdle::UpgradeItemData> lengthData;
    Engine::Ref<GameMechanics::IncrementalIdle::UpgradeItemData> magnetForceData;
    Engine::Ref<GameMechanics::IncrementalIdle::UpgradeItemData> incomeData;
    Engine::Ref<GameMechanics::IncrementalIdle::UpgradePanel> upgradePanel;
    Engine::Ref<HookController> hookController;
    Engine::Ref<SmallObjectSpawner> smallObjectSpawner;
    Engine::Ref<MagnetController> magnetController;
    Engine::Ref<Utility::HapticController> hapticController;
    Engine::Ref<Managers::AudioManager> audioManager;
};

} // namespace Orvo::Tidewick
