#pragma once
#include "engine/core/Ref.h"
#include "engine/scene/Component.h"

namespace Orvo::Tidewick {

class GameFlowManager;
class HookController;
class CameraController;
class PlayerSwerveController;
class MagnetController;
class SmallObjectSpawner;
class LevelController;
class IncrementalManager;

// The level scene's registry of its gameplay components. The components read it on their first
// frame; the newest level scene's registry takes over once the previous scene is gone.
class GameClassesReferences : public Engine::Component {
public:
    Engine::Ref<Tidewick::GameFlowManager> GameFlowManager;
    Engine::Ref<Tidewick::HookController> HookController;
    Engine::Ref<Tidewick::CameraController> CameraController;
    Engine::Ref<Tidewick::PlayerSwerveController> PlayerSwerveController;
    Engine::Ref<Tidewick::MagnetController> MagnetController;
    Engine::Ref<Tidewick::SmallObjectSpawner> SmallObjectSpawner;
    Engine::Ref<Tidewick::IncrementalManager> IncrementalManager;
    Engine::Ref<Tidewick::LevelController> LevelController;

    // The registry of the level scene currently loaded; null before the first one.
    static GameClassesReferences* Instance();

    void Awake() override;
    void RegisterAllClass();
    // Every component the round calls is set (the spawner is the magnet's and the upgrades' own
    // business).
    bool HasRound() const;
    void VisitFields(Engine::FieldVisitor& v) override;
};

} // namespace Orvo::Tidewick
