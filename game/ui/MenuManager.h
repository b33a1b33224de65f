#pragma once
#include "engine/animation/Animator.h"
#include "engine/core/Ref.h"
#include "engine/routines/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "game/core/EventArgs.h"
#include "game/ui/GamePanel.h"
#include "game/ui/LoadingPanel.h"
#include "game/ui/PanelManager.h"

namespace Orvo::Tidewick {
class TutorialController;
}

namespace Orvo::Managers {

// Owns the four panels and moves between them on the level events: the HUD during play, the
// result panels after their delays, and the transition between levels. The first result of a
// level wins; later ones only log.
class MenuManager : public Engine::Component {
public:
    Engine::Ref<Engine::Animator> ProgressBarAnimator;
    Engine::Ref<Tidewick::TutorialController> TutorialController;

    void Awake() override;
    void Initialize();
    void StartPanelActive();

    void LevelLoaded(Events::EventArgs* args);
    void LevelStart(Events::EventArgs* args);
    void LevelSuccess(Events::EventArgs* args);
    void LevelFail(Events::EventArgs* args);
    void LevelFinish(Events::EventArgs* args);
    void LevelRestart(Events::EventArgs* args);
    void LoadingStart(Events::EventArgs* args);
    void LoadingFinish(Events::EventArgs* args);

    Menu::GamePanel* GamePanel() const { return gamePanel.Get(); }
    Menu::LoadingPanel* LoadingPanel() const { return loadingPanel.Get(); }
    Menu::PanelManager* FailPanel() const { return failPanel.Get(); }
    Menu::PanelManager* SuccessPanel() const { return successPanel.Get(); }
    Engine::GameObject* StartPrompt() const { return tutorial.Get(); }
    bool IsInitialized() const { return isInitialized; }

    void VisitFields(Engine::FieldVisitor& v) override;

private:
    // Brings the HUD back once the transition has closed over the finished level.
    Engine::Routine PostLevelRestart();
    void ShowResult(Menu::PanelManager* panel, float delay);

    Engine::Ref<Menu::GamePanel> gamePanel;
    Engine::Ref<Menu::LoadingPanel> loadingPanel;
    Engine::Ref<Menu::PanelManager> failPanel;
    Engine::Ref<Menu::PanelManager> successPanel;
    Engine::Ref<Engine::GameObject> tutorial;
    // The upgrade row: bought between rounds, so shown with the start prompt and hidden in play,
    // where a tap meant for the line would buy instead.
    Engine::Ref<Engine::GameObject> upgrades;
    // Counts level ends: a result panel whose delay runs out after its level has ended is not shown.
    int levelEnds = 0;
    bool youWin = false;
    bool gameOver = false;
    bool isInitialized = false;
};

} // namespace Orvo::Managers
