#include "game/gameplay/GameFlowManager.h"

#include <cstdio>

#include "engine/core/Log.h"
#include "game/core/EventManager.h"
#include "game/core/EventRunner.h"
#include "game/core/MainManager.h"
#include "game/gameplay/CameraController.h"
#include "game/gameplay/GameClassesReferences.h"
#include "game/gameplay/HookController.h"
#include "game/gameplay/IncrementalManager.h"
#include "game/gameplay/LevelController.h"
#include "game/gameplay/MagnetController.h"
#include "game/gameplay/PlayerSwerveController.h"
#include "game/gameplay/SceneDataReport.h"
#include "game/ui/MenuManager.h"

namespace Orvo::Tidewick {

using Managers::Events::EventListener;

void GameFlowManager::Start() { TakeCollaborators(); }

// What is missing has been reported when the scene loaded; here it only keeps the round from
// starting. A start tap in the frame the level came in may arrive before this component's first
// frame, so the cast takes them too.
void GameFlowManager::TakeCollaborators() {
    if (collaboratorsTaken) return;
    // Set before the search, so a failed search is not repeated and ready stays false for this
    // component.
    collaboratorsTaken = true;
    ready = FindCollaborators();
}

bool GameFlowManager::FindCollaborators() {
    GameClassesReferences* references = GameClassesReferences::Instance();
    if (!references) {
        SceneDataReport::Reject(*this, "", "the level scene has no GameClassesReferences");
        return false;
    }
    hookController = references->HookController;
    cameraController = references->CameraController;
    playerSwerveController = references->PlayerSwerveController;
    magnetController = references->MagnetController;
    Tidewick::LevelController* level = references->LevelController.Get();
    if (!level || !level->LevelInfo) return false;
    targetBigObjectCount = level->LevelInfo->BigObjectCount;
    // HasRound has to stay on the left: it proves the hook is set before IsPlayable is read
    // through it.
    return references->HasRound() && hookController->IsPlayable();
}

void GameFlowManager::RegisterGameFlowManager() {
    Managers::MainManager::Instance()->EventManager()->Register(
        EventTypes::LevelStart, EventListener::Of<&GameFlowManager::ShotRod>(this), true);
}

void GameFlowManager::ShotRod(Managers::Events::EventArgs* args) {
    // Every start tap renews the aim, even one that starts no cast, so the magnet flies to the
    // point the latest tap hit.
    if (auto* start = dynamic_cast<Managers::Events::LevelStartArgs*>(args); start && start->aim)
        castAim = *start->aim;
    if (shotAction) return;
    TakeCollaborators();
    if (!ready) return;
    shotAction = true;
    pullTheRod = true;
    Engine::Log::Info("Cast");
    StartRoutine(ShotAction());
}

Engine::Routine GameFlowManager::ShotAction() {
    hookController->ThrowRodAnimation();
    co_await Engine::WaitForSeconds{1.2f};
    cameraController->CameraChangeToShotPosition();
    hookController->FlyHook(castAim);
    co_await Engine::WaitForSeconds{1.3f};
    magnetController->MagnetForceEnabledChange(true);
    co_await Engine::WaitForSeconds{1.3f};
    pullTheRod = false;
    playerSwerveController->PlayerControlActive(true);
}

void GameFlowManager::PullTheRod() {
    if (pullTheRod || !ready) return;
    // Stays set after the reel ends; the next cast's ShotAction is what clears it.
    pullTheRod = true;
    Engine::Log::Info("Reel");
    StartRoutine(PulTheRodAction());
}

Engine::Routine GameFlowManager::PulTheRodAction() {
    magnetController->PullTheRodForce();
    co_await Engine::WaitForSeconds{1.f};
    // The catch is fastened to the magnet before the magnet starts home.
    magnetController->KinematicAllMagnetObject();
    playerSwerveController->PlayerControlActive(false);
    hookController->PullTheRod();
    cameraController->CameraChangeToStartPosition();
    // Matches the 2 s tweens HookController::PullTheRod has just started, so the magnet is due
    // home when GetMoney runs. Its result is added as a number of big objects.
    co_await Engine::WaitForSeconds{2.f};
    bigObjectCounter += magnetController->GetMoney();
    co_await Engine::WaitForSeconds{2.f};
    hookController->ReturnShotReady();
    magnetController->ReturnStandartForce();
    // Cleared before the start panel returns, because ShotRod ignores LevelStart while it is set.
    shotAction = false;
    // Formatted in place: a round's end builds no strings.
    char line[64];
    std::snprintf(line, sizeof line, "Round over: %d of %d big objects", bigObjectCounter,
                  targetBigObjectCount);
    Engine::Log::Info(line);
    // The counter carries over between rounds: with a target of 3, a round bringing 1 reopens the
    // panel and a next one bringing 2 wins the level.
    if (bigObjectCounter < targetBigObjectCount) {
        if (auto* references = GameClassesReferences::Instance();
            references && references->IncrementalManager)
            references->IncrementalManager->UpdateInc();
        Managers::MainManager::Instance()->MenuManager()->StartPanelActive();
    } else {
        Managers::Events::EventRunner::LevelSuccess();
    }
}

} // namespace Orvo::Tidewick
