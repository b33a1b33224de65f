/*
 * Turns level events into panel changes. A result event hides the restart button and shows its
 * panel after a delay, unless the level has ended by then. LoadSceneStart closes the transition,
 * whose end raises LevelFinish or LevelRestart; both start a routine that clears the result panels
 * and brings the HUD back, and LoadSceneFinish opens the transition again. The counter levelEnds
 * ties a delayed result to the level it belongs to.
 */
#include "game/ui/MenuManager.h"

#include <cstdint>
#include <string>

#include "engine/core/Log.h"
#include "engine/files/FieldVisitor.h"
#include "engine/prefs/Preferences.h"
#include "game/core/EditorGameSettings.h"
#include "game/core/EventManager.h"
#include "game/core/MainManager.h"
#include "game/ui/TutorialController.h"
#include "game/util/Delayer.h"

namespace Orvo::Managers {

using Events::EventListener;

void MenuManager::VisitFields(Engine::FieldVisitor& v) {
    v.Field("ProgressBarAnimator", ProgressBarAnimator);
    v.Field("TutorialController", TutorialController);
    v.Field("gamePanel", gamePanel);
    v.Field("loadingPanel", loadingPanel);
    v.Field("failPanel", failPanel);
    v.Field("successPanel", successPanel);
    v.Field("tutorial", tutorial);
    v.Field("upgrades", upgrades);
}

void MenuManager::Awake() {
    // The prompt stays hidden until StartPanelActive or PostLevelRestart turns it on.
    if (tutorial) tutorial->SetActive(false);
}

void MenuManager::Initialize() {
    // A second run would register every listener again and make the game panel build another set
    // of wallet widgets.
    if (isInitialized) return;
    // The panels are set up before this class listens, so that no event handled here can fade a
    // panel that has no canvas group yet.
    gamePanel->Initialize();
    failPanel->Initialize();
    successPanel->Initialize();
    loadingPanel->Initialize();

    auto* bus = MainManager::Instance()->EventManager();
    bus->Register(EventTypes::LevelStart, EventListener::Of<&MenuManager::LevelStart>(this), false);
    bus->Register(EventTypes::LevelSuccess, EventListener::Of<&MenuManager::LevelSuccess>(this), false);
    bus->Register(EventTypes::LevelFail, EventListener::Of<&MenuManager::LevelFail>(this), false);
    bus->Register(EventTypes::LevelRestart, EventListener::Of<&MenuManager::LevelRestart>(this), false);
    bus->Register(EventTypes::LevelFinish, EventListener::Of<&MenuManager::LevelFinish>(this), false);
    bus->Register(EventTypes::LoadSceneStart, EventListener::Of<&MenuManager::LoadingStart>(this), false);
    bus->Register(EventTypes::LoadSceneFinish, EventListener::Of<&MenuManager::LoadingFinish>(this), false);
    bus->Register(EventTypes::LevelLoaded, EventListener::Of<&MenuManager::LevelLoaded>(this), false);
    isInitialized = true;
}

void MenuManager::StartPanelActive() {
    if (upgrades) upgrades->SetActive(true);
    // The upgrade row shows under any control scheme, the prompt only when there is one to
    // explain.
    if (MainManager::Instance()->EditorGameSettings()->controllerType != ControllerType::None && tutorial)
        tutorial->SetActive(true);
}

void MenuManager::LevelLoaded(Events::EventArgs*) {
    StartPanelActive();
    // Counted wide: the stored level may be the last one an int holds.
    const int64_t level = Engine::Preferences::GetInt("Level", 0);
    // The stored level counts from zero: a stored 0 shows 1 as the current level and 2 as the
    // next.
    if (auto* text = gamePanel->LevelText()) text->text = std::to_string(level + 1);
    if (auto* text = gamePanel->NextLevelText()) text->text = std::to_string(level + 2);
}

void MenuManager::LevelStart(Events::EventArgs*) {
    if (auto* restart = gamePanel->RestartButton()) restart->SetActive(true);
    if (tutorial) tutorial->SetActive(false);
    if (upgrades) upgrades->SetActive(false);
    // LevelSuccess and LevelFail ignore a result while either flag is set, so both must be cleared
    // for the next one to count.
    youWin = false;
    gameOver = false;
}

void MenuManager::ShowResult(Menu::PanelManager* panel, float delay) {
    // Hidden at once rather than after the delay, so the button cannot be pressed while the result
    // is pending.
    if (auto* restart = gamePanel->RestartButton()) restart->SetActive(false);
    Engine::Ref<Menu::GamePanel> game = gamePanel;
    Engine::Ref<Menu::PanelManager> result(panel);
    Engine::Ref<MenuManager> self(this);
    // The lambda keeps the count as it was when the result came in. If that was 3 and the level
    // ends during the delay, levelEnds is 4 and the result is dropped. The references are tested
    // again because their objects may be gone by then.
    Orvo::Utility::Delayer::Delay(delay, [self, game, result, level = levelEnds] {
        if (!self || self->levelEnds != level) return;
        if (game) game->Disappear();
        if (result) result->Appear(nullptr);
    });
}

void MenuManager::LevelSuccess(Events::EventArgs*) {
    Engine::Log::Info("Success");
    if (youWin || gameOver) return;
    youWin = true;
    ShowResult(successPanel.Get(), MainManager::Instance()->EditorGameSettings()->successPanelAppearTime);
}

void MenuManager::LevelFail(Events::EventArgs*) {
    Engine::Log::Info("Fail");
    if (youWin || gameOver) return;
    gameOver = true;
    ShowResult(failPanel.Get(), MainManager::Instance()->EditorGameSettings()->failPanelAppearTime);
}

void MenuManager::LevelFinish(Events::EventArgs*) {
    if (tutorial) tutorial->SetActive(false);
    // Raised before the routine starts, so a pending result is stale at once and not only after
    // the routine's half second.
    ++levelEnds;
    StartRoutine(PostLevelRestart());
}

void MenuManager::LevelRestart(Events::EventArgs*) {
    ++levelEnds;
    StartRoutine(PostLevelRestart());
}

Engine::Routine MenuManager::PostLevelRestart() {
    co_await Engine::WaitForSeconds{0.5f};
    if (tutorial) tutorial->SetActive(true);
    if (upgrades) upgrades->SetActive(true);
    // Both panels are told to fade, whichever was shown. In the base fade, a panel already at zero
    // alpha skips the loop and only has its input switched off.
    failPanel->Disappear();
    successPanel->Disappear();
    gamePanel->Appear(nullptr);
}

// The arguments are passed on because the loading panel reads from them whether to finish or
// restart the level.
void MenuManager::LoadingStart(Events::EventArgs* args) { loadingPanel->Appear(args); }

void MenuManager::LoadingFinish(Events::EventArgs*) { loadingPanel->Disappear(); }

} // namespace Orvo::Managers
