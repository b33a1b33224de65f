#pragma once
#include <string>

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "game/core/EventArgs.h"
#include "game/levels/LevelList.h"

namespace Orvo::GameMechanics::IncrementalIdle {
class UpgradePanel;
}

namespace Orvo::Managers {

// The level-flow manager in the manager scene: sets a level up once it has loaded, advances the
// stored progress on success, renews the play order after each pass and requests the
// level-loader scene again when a level finishes or restarts.
class GameManager : public Engine::Component {
public:
    Engine::Ref<GameMechanics::IncrementalIdle::UpgradePanel> UpgradePanel;

    void Initialize();

    void LevelLoaded(Events::EventArgs* args);
    void LoadLevel(Events::EventArgs* args);
    void LevelSuccess(Events::EventArgs* args);

    void VisitFields(Engine::FieldVisitor& v) override;

    int TutorialLevelCount() const { return tutorialLevelCount; }
    int TotalLevelCount() const { return totalLevelCount; }

private:
    Scene::LevelList CreateLevelList() const;
    void RegisterRound(const std::string& levelScenePath);

    int tutorialLevelCount = 0;
    int totalLevelCount = 0;
    bool shuffle = false;
};

} // namespace Orvo::Managers
