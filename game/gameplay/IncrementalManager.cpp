/*
 * Copies the current value of three upgrade tracks into the rod, the small object spawner and the
 * magnet. Start resolves the collaborators, subscribes to the tracks' level-up events and then
 * runs the same Update methods by hand, so level start and purchase share one path. The Update
 * methods take nothing from the event: they read their track afresh, store the number and push it
 * on. A null track or collaborator is skipped on its own, so the rest still applies.
 */
#include "game/gameplay/IncrementalManager.h"

#include "engine/core/Log.h"
#include "engine/files/FieldVisitor.h"
#include "engine/haptics/HapticTypes.h"
#include "game/core/EventRunner.h"
#include "game/core/MainManager.h"
#include "game/economy/Money.h"
#include "game/economy/UpgradePanel.h"
#include "game/gameplay/GameClassesReferences.h"
#include "game/gameplay/HookController.h"
#include "game/gameplay/MagnetController.h"
#include "game/gameplay/SmallObjectSpawner.h"
#include "game/presentation/AudioManager.h"
#include "game/presentation/HapticController.h"

namespace Orvo::Tidewick {

using GameMechanics::IncrementalIdle::UpgradeItemData;

void IncrementalManager::VisitFields(Engine::FieldVisitor& v) {
    v.Field("LengthValue", LengthValue);
    v.Field("MagnetForceValue", MagnetForceValue);
    v.Field("IncomeValue", IncomeValue);
    v.Field("lengthData", lengthData);
    v.Field("magnetForceData", magnetForceData);
    v.Field("incomeData", incomeData);
}

void IncrementalManager::Start() {
    auto* main = Managers::MainManager::Instance();
    audioManager = Engine::Ref<Managers::AudioManager>(main->AudioManager());
    hapticController = Engine::Ref<Utility::HapticController>(Utility::HapticController::Instance());
    upgradePanel = Engine::Ref<GameMechanics::IncrementalIdle::UpgradePanel>(main->UpgradePanel());
    // Without the registry these three stay null, and the Update methods then only store their
    // number and play the level-up effects.
    if (auto* references = GameClassesReferences::Instance()) {
        hookController = references->HookController;
        smallObjectSpawner = references->SmallObjectSpawner;
        magnetController = references->MagnetController;
    }
    // A missing track leaves its part of the level at the editor's values; the rest still works.
    for (auto [field, data] :
         {std::pair{"lengthData", &lengthData}, std::pair{"magnetForceData", &magnetForceData},
          std::pair{"incomeData", &incomeData}})
        if (!*data)
            Engine::Log::Warning(ToString() + ": field '" + field +
                                 "' is not set; that upgrade is not applied");

    EventRegister();
    if (upgradePanel) upgradePanel->InitializeUpgrade();
    // The events report changes only, so the values the tracks already hold are applied here. This
    // has to follow the lookups above, because a null collaborator is passed over silently.
    UpdateLengthValue();
    UpdateMagnetForceValue();
    UpdateIncomeValue();
}

// The tracks hold a plain pointer to this component, so the subscriptions must go before it does.
void IncrementalManager::OnDisable() { EventUnregister(); }

void IncrementalManager::EventRegister() {
    // The tracks outlive the level, so a second start must not leave a second subscription.
    EventUnregister();
    if (lengthData) lengthData->OnLevelUp.Add<&IncrementalManager::UpdateLengthValue>(this);
    if (magnetForceData) magnetForceData->OnLevelUp.Add<&IncrementalManager::UpdateMagnetForceValue>(this);
    if (incomeData) incomeData->OnLevelUp.Add<&IncrementalManager::UpdateIncomeValue>(this);
}

// EventRegister also calls this on the first start, so Remove has to accept a handler that was
// never added.
void IncrementalManager::EventUnregister() {
    if (lengthData) lengthData->OnLevelUp.Remove<&IncrementalManager::UpdateLengthValue>(this);
    if (magnetForceData) magnetForceData->OnLevelUp.Remove<&IncrementalManager::UpdateMagnetForceValue>(this);
    if (incomeData) incomeData->OnLevelUp.Remove<&IncrementalManager::UpdateIncomeValue>(this);
}

void IncrementalManager::UpdateLengthValue() {
    if (!lengthData) return;
    LengthValue = lengthData->value;
    IncLevelUp();
    if (hookController) hookController->ShotLengthUpdate(LengthValue);
    if (smallObjectSpawner) smallObjectSpawner->lengthValue = LengthValue;
}

void IncrementalManager::UpdateMagnetForceValue() {
    if (!magnetForceData) return;
    MagnetForceValue = magnetForceData->value;
    if (magnetController) magnetController->SetMagnetForce(MagnetForceValue);
    IncLevelUp();
}

void IncrementalManager::UpdateIncomeValue() {
    if (!incomeData) return;
    IncomeValue = incomeData->value;
    // The spawner takes the level as well as the income value, so both must come from the same
    // track at the same moment.
    if (smallObjectSpawner)
        smallObjectSpawner->IncomeUpdate(IncomeValue, static_cast<float>(incomeData->currentLevel));
    IncLevelUp();
}

// Shared feedback of the Update methods, so it plays at level start and after GetMoney too, not
// just on a purchase.
void IncrementalManager::IncLevelUp() {
    if (audioManager) audioManager->PlayAudio(AudioID::Update);
    if (hapticController) hapticController->Vibrate(Engine::HapticTypes::MediumImpact);
}

void IncrementalManager::UpdateInc() {
    if (upgradePanel) upgradePanel->InitializeUpgrade();
}

void IncrementalManager::GetMoney() {
    // The grant comes before the panel refresh, so the panel is set up with the money already
    // requested.
    Managers::Events::EventRunner::EarnCurrency(Managers::Currencies::MoneyCurrencyId, 15000, false);
    UpdateInc();
    UpdateLengthValue();
    UpdateMagnetForceValue();
    UpdateIncomeValue();
}

} // namespace Orvo::Tidewick
