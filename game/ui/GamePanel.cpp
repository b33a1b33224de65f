/*
 * Runs the in-game HUD from bus events and button presses. Initialize builds one wallet widget per
 * currency, in the registry's order, so a currency id doubles as an index into currencyPanels. Two
 * flags gate the start tap: LevelRestart shuts both, LevelLoaded clears restartCooldown, and
 * LoadingFinished sets levelShown. Only with both open does HandleStartPlaying raise the level
 * start with its aim point.
 */
#include "game/ui/GamePanel.h"

#include "engine/files/FieldVisitor.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/scene/Objects.h"
#include "game/core/AssetManager.h"
#include "game/core/EditorGameSettings.h"
#include "game/core/EventManager.h"
#include "game/core/EventRunner.h"
#include "game/core/MainManager.h"
#include "game/core/PointerFrame.h"
#include "game/economy/CurrencyManager.h"
#include "game/presentation/SettingsManager.h"

namespace Orvo::Managers::Menu {

using Events::EventListener;
using Events::EventRunner;

void GamePanel::VisitFields(Engine::FieldVisitor& v) {
    PanelManager::VisitFields(v);
    // restartCooldown passes through the visitor along with the scene references, while levelShown
    // and currencyPanels do not: those two are run-time state.
    v.Field("LastScreenToWorldPoint", LastScreenToWorldPoint);
    v.Field("targetLayerMask", targetLayerMask);
    v.Field("restartButton", restartButton);
    v.Field("tutorialPanels", tutorialPanels);
    v.Field("levelText", levelText);
    v.Field("nextLevelText", nextLevelText);
    v.Field("progressBarFillImage", progressBarFillImage);
    v.Field("vibImage", vibImage);
    v.Field("currencyParent", currencyParent);
    v.Field("restartCooldown", restartCooldown);
}

void GamePanel::Initialize() {
    PanelManager::Initialize();
    // The base Initialize has to come first: it fetches the canvas group, which the fade started
    // here uses without a null check.
    Appear(nullptr);

    auto* bus = MainManager::Instance()->EventManager();
    bus->Register(EventTypes::VibrationChange, EventListener::Of<&GamePanel::VibChange>(this), false);
    bus->Register(EventTypes::CurrencySpent, EventListener::Of<&GamePanel::SpendMoney>(this), false);
    // Spending and earning share one handler because it reads the currency's current total rather
    // than a difference.
    bus->Register(EventTypes::CurrencyEarned, EventListener::Of<&GamePanel::SpendMoney>(this), false);
    bus->Register(EventTypes::LevelStart, EventListener::Of<&GamePanel::LevelStart>(this), false);
    bus->Register(EventTypes::LevelFinish, EventListener::Of<&GamePanel::LevelRestart>(this), false);
    bus->Register(EventTypes::LevelRestart, EventListener::Of<&GamePanel::LevelRestart>(this), false);
    bus->Register(EventTypes::LevelLoaded, EventListener::Of<&GamePanel::LevelLoaded>(this), false);
    bus->Register(EventTypes::LoadSceneFinish, EventListener::Of<&GamePanel::LoadingFinished>(this), false);

    auto* registry = MainManager::Instance()->CurrencyManager();
    auto* prefab = MainManager::Instance()->AssetManager()->GetPrefab("CurrencyUI");
    if (registry && prefab) {
        // Each pass appends to currencyPanels, so a second run would double the widgets and break
        // the match between position and currency id. The isInitialized guard in
        // MenuManager::Initialize prevents that.
        for (size_t i = 0; i < registry->currencies.size(); ++i) {
            auto& currency = registry->currencies[i];
            auto* widget =
                Engine::Objects::Instantiate(*prefab, currencyParent->position(), currencyParent->rotation());
            auto* ui = widget->GetComponent<CurrencyUI>();
            currencyPanels.emplace_back(ui);
            widget->transform().SetParent(currencyParent.Get());
            ui->Initialize(currency.currencyImage.Get(), currency.currencySign, currency.currencyAmount);
            registry->SetWalletWidget(static_cast<int>(i), &widget->transform());
        }
    }
    ActivateTutorialPanel();
}

void GamePanel::ActivateTutorialPanel() {
    auto type = MainManager::Instance()->EditorGameSettings()->controllerType;
    if (type == ControllerType::None) return;
    // Schemes count from one and panels from zero, so a scheme with value 1 picks
    // tutorialPanels[0]. A scheme with no panel in the list, or with an empty entry, shows no
    // hint.
    size_t index = static_cast<size_t>(type) - 1;
    if (index < tutorialPanels.size() && tutorialPanels[index]) tutorialPanels[index]->SetActive(true);
}

void GamePanel::HandleVibChangeButton() {
    // The icon is not touched here; VibChange swaps it when a VibrationChange event arrives.
    auto* settings = MainManager::Instance()->SettingsManager();
    if (settings) settings->ChangeVib(!settings->VibOn());
}

void GamePanel::VibChange(Events::EventArgs* myBool) {
    // The cast gives null for a null pointer as well as for arguments of another type, and the
    // icon then stays as it was.
    auto* flag = dynamic_cast<Events::BoolArgs*>(myBool);
    if (!flag || !vibImage) return;
    vibImage->sprite = Engine::Ref<Engine::Sprite>(
        MainManager::Instance()->AssetManager()->GetSprite(flag->value ? "VibOn" : "VibOff"));
}

void GamePanel::SpendMoney(Events::EventArgs* cData) {
    auto* args = dynamic_cast<Events::CurrencyArgs*>(cData);
    auto* registry = MainManager::Instance()->CurrencyManager();
    if (!args || !registry) return;
    auto* currency = registry->GetCurrency(args->currencyId);
    // A negative id becomes a huge size_t, so the bound check below rejects it just as it rejects
    // an id past the end.
    size_t id = static_cast<size_t>(args->currencyId);
    // The registry has already refused an unknown currency; there is no widget to update either.
    if (!currency || id >= currencyPanels.size() || !currencyPanels[id]) return;
    // The widget receives the new total: if earning 20 brings the wallet to 120, it is given 120,
    // counted up or set at once as the event asks.
    if (args->addIncrementally)
        currencyPanels[id]->SetCurrencyIncremental(currency->currencyAmount);
    else
        currencyPanels[id]->SetCurrency(currency->currencyAmount);
}

void GamePanel::LevelRestart(Events::EventArgs*) {
    // Also runs on LevelFinish. Both gates shut, so start taps are ignored until the next level is
    // loaded and shown.
    restartCooldown = true;
    levelShown = false;
    ActivateTutorialPanel();
}

void GamePanel::LoadingFinished(Events::EventArgs*) { levelShown = true; }

void GamePanel::LevelStart(Events::EventArgs*) {
    for (auto& panel : tutorialPanels)
        if (panel) panel->SetActive(false);
}

void GamePanel::LevelLoaded(Events::EventArgs*) {
    // Cleared before the registry check, so a missing registry cannot leave the restart button
    // locked. Start taps still wait for levelShown.
    restartCooldown = false;
    auto* registry = MainManager::Instance()->CurrencyManager();
    if (!registry) return;
    for (size_t i = 0; i < currencyPanels.size() && i < registry->currencies.size(); ++i)
        if (currencyPanels[i]) currencyPanels[i]->SetCurrency(registry->currencies[i].currencyAmount);
}

void GamePanel::HandleStartPlaying() {
    // The level is in a second before the loading screen opens on it; a tap on that screen must
    // not cast into a level the player cannot see yet.
    if (restartCooldown || !levelShown) return;
    // A level without a camera (or a tap that hits nothing) keeps the last point: the cast then
    // aims where it aimed before.
    if (auto* camera = Engine::Camera::main()) {
        const glm::vec3 pointer = PointerFrame::Current().position;
        Engine::Ray ray = camera->ScreenPointToRay({pointer.x, pointer.y});
        Engine::RaycastHit hit;
        // The default targetLayerMask of -1 converts to a mask with all 32 bits set. Hits farther
        // than 1000 units along the ray do not count.
        if (Engine::Physics::Raycast(ray.origin, ray.direction, hit, 1000.f,
                                     static_cast<uint32_t>(targetLayerMask)))
            LastScreenToWorldPoint = hit.point;
    }
    // The aim travels with the start: the rod reads it from the event, not from this panel.
    EventRunner::LevelStart(LastScreenToWorldPoint);
}

void GamePanel::HandleRestartButton() {
    // From a restart or finish event until LevelLoaded, presses do nothing. The false asks for the
    // same level to be restarted rather than finished.
    if (!restartCooldown) EventRunner::LoadSceneStart(false);
}

} // namespace Orvo::Managers::Menu
