/*
 * Brings up the upgrade tracks and their buttons once the scene has loaded, and clears the stored
 * progress on a level win. The tracks load first, because a button's set-up reads its track's
 * level and price at once.
 */
#include "game/economy/UpgradePanel.h"

#include "engine/files/FieldVisitor.h"
#include "game/core/EventManager.h"
#include "game/core/MainManager.h"

namespace Orvo::GameMechanics::IncrementalIdle {

using Managers::Events::EventListener;

void UpgradePanel::VisitFields(Engine::FieldVisitor& v) {
    OrvoMonoBehaviour::VisitFields(v);
    v.Field("itemDatas", itemDatas);
    v.Field("upgradeButtons", upgradeButtons);
}

void UpgradePanel::InitializeItems() {
    for (auto& item : itemDatas)
        item->Initialize();
}

void UpgradePanel::InitializeButtons() {
    for (auto& button : upgradeButtons)
        button->Initialize();
}

void UpgradePanel::InitializeUpgrade() {
    InitializeItems();
    InitializeButtons();
    Managers::MainManager::Instance()->EventManager()->Register(
        EventTypes::LevelSuccess, EventListener::Of<&UpgradePanel::OnLevelSuccess>(this), true);
}

// ResetData writes the store alone; each track keeps its level and price in memory until its next
// Initialize.
void UpgradePanel::OnLevelSuccess(Managers::Events::EventArgs*) {
    for (auto& item : itemDatas)
        item->ResetData();
}

void UpgradePanel::OnSceneLoadComplete() { InitializeUpgrade(); }

} // namespace Orvo::GameMechanics::IncrementalIdle
