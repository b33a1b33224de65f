#include "game/gameplay/GameClassesReferences.h"

#include <utility>

#include "engine/files/FieldVisitor.h"
#include "game/gameplay/CameraController.h"
#include "game/gameplay/GameFlowManager.h"
#include "game/gameplay/HookController.h"
#include "game/gameplay/IncrementalManager.h"
#include "game/gameplay/LevelController.h"
#include "game/gameplay/MagnetController.h"
#include "game/gameplay/PlayerSwerveController.h"
#include "game/gameplay/SceneDataReport.h"
#include "game/gameplay/SmallObjectSpawner.h"

namespace Orvo::Tidewick {

namespace {
// Reads as empty once the registry's level scene has been unloaded.
Engine::Ref<GameClassesReferences> instance;
} // namespace

GameClassesReferences* GameClassesReferences::Instance() { return instance.Get(); }

void GameClassesReferences::VisitFields(Engine::FieldVisitor& v) {
    v.Field("GameFlowManager", GameFlowManager);
    v.Field("HookController", HookController);
    v.Field("CameraController", CameraController);
    v.Field("PlayerSwerveController", PlayerSwerveController);
    v.Field("MagnetController", MagnetController);
    v.Field("SmallObjectSpawner", SmallObjectSpawner);
    v.Field("IncrementalManager", IncrementalManager);
    v.Field("LevelController", LevelController);
}

void GameClassesReferences::Awake() {
    if (!instance) instance = this;
    // A scene with a round needs everything the round calls; a gap would only show up as a crash
    // in the middle of the first cast. Scenes without a round may hold a partial registry.
    if (!GameFlowManager) return;
    const std::pair<const char*, bool> needed[] = {
        {"HookController", bool(HookController)},
        {"CameraController", bool(CameraController)},
        {"PlayerSwerveController", bool(PlayerSwerveController)},
        {"MagnetController", bool(MagnetController)},
        {"IncrementalManager", bool(IncrementalManager)},
        {"LevelController", bool(LevelController)},
    };
    for (auto& [field, present] : needed)
        if (!present) SceneDataReport::Reject(*this, field, "not set; the round needs it");
}

bool GameClassesReferences::HasRound() const {
    return GameFlowManager && HookController && CameraController && PlayerSwerveController &&
           MagnetController && IncrementalManager && LevelController;
}

void GameClassesReferences::RegisterAllClass() {
    if (GameFlowManager) GameFlowManager->RegisterGameFlowManager();
}

} // namespace Orvo::Tidewick
