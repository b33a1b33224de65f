#pragma once
#include <vector>

#include "engine/core/Ref.h"
#include "game/core/EventArgs.h"
#include "game/core/OrvoMonoBehaviour.h"
#include "game/economy/UpgradeButton.h"
#include "game/economy/UpgradeItemData.h"

namespace Orvo::GameMechanics::IncrementalIdle {

// Loads the tracks from the store, sets their buttons up, and wipes the bought levels when the
// level is won: upgrades last one level.
class UpgradePanel : public Managers::Game::OrvoMonoBehaviour {
public:
    void InitializeUpgrade();
    void OnLevelSuccess(Managers::Events::EventArgs* args);
    void OnSceneLoadComplete() override;

    const std::vector<Engine::Ref<UpgradeItemData>>& ItemDatas() const { return itemDatas; }
    void SetItemDatas(std::vector<Engine::Ref<UpgradeItemData>> items) { itemDatas = std::move(items); }
    const std::vector<Engine::Ref<UpgradeButton>>& UpgradeButtons() const { return upgradeButtons; }

    void VisitFields(Engine::FieldVisitor& v) override;

private:
    void InitializeItems();
    void InitializeButtons();

    std::vector<Engine::Ref<UpgradeItemData>> itemDatas;
    std::vector<Engine::Ref<UpgradeButton>> upgradeButtons;
};

} // namespace Orvo::GameMechanics::IncrementalIdle
