#pragma once
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Ref.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/ui/CurrencyUI.h"
#include "game/ui/FillPanel.h"
#include "game/ui/PanelManager.h"

namespace Orvo::Managers::Menu {

// The HUD during play: wallets, level labels, the vibration toggle, the restart button and the
// hint panel of the control scheme. Its start tap begins each cast and records where it hit the
// world, which aims the cast.
class GamePanel : public PanelManager {
public:
    glm::vec3 LastScreenToWorldPoint{0};

    void Initialize() override;
    void ActivateTutorialPanel();

    void HandleVibChangeButton();
    void HandleStartPlaying();
    void HandleRestartButton();

    void VibChange(Events::EventArgs* myBool);
    void SpendMoney(Events::EventArgs* cData);
    void LevelRestart(Events::EventArgs* args);
    void LevelStart(Events::EventArgs* cData);
    void LevelLoaded(Events::EventArgs* args);
    // The loading screen has opened on the level: from now on a start tap casts.
    void LoadingFinished(Events::EventArgs* args);

    Engine::GameObject* RestartButton() const { return restartButton.Get(); }
    Engine::Text* LevelText() const { return levelText.Get(); }
    Engine::Text* NextLevelText() const { return nextLevelText.Get(); }
    Engine::Image* VibImage() const { return vibImage.Get(); }
    const std::vector<Engine::Ref<CurrencyUI>>& CurrencyPanels() const { return currencyPanels; }
    const std::vector<Engine::Ref<Engine::GameObject>>& TutorialPanels() const { return tutorialPanels; }
    Utility::FillPanel* ProgressBar() const { return progressBarFillImage.Get(); }
    bool RestartCooldown() const { return restartCooldown; }

    void VisitFields(Engine::FieldVisitor& v) override;

private:
    int targetLayerMask = -1;
    Engine::Ref<Engine::GameObject> restartButton;
    std::vector<Engine::Ref<Engine::GameObject>> tutorialPanels;
    Engine::Ref<Engine::Text> levelText;
    Engine::Ref<Engine::Text> nextLevelText;
    std::vector<Engine::Ref<CurrencyUI>> currencyPanels;
    Engine::Ref<Utility::FillPanel> progressBarFillImage;
    Engine::Ref<Engine::Image> vibImage;
    Engine::Ref<Engine::Transform> currencyParent;
    bool restartCooldown = true;
    bool levelShown = false;
};

} // namespace Orvo::Managers::Menu
