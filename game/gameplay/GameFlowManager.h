#pragma once
#include "engine/core/Ref.h"
#include "engine/routines/Routine.h"
#include "engine/scene/Component.h"
#include "game/core/EventArgs.h"

namespace Orvo::Tidewick {

class HookController;
class CameraController;
class PlayerSwerveController;
class MagnetController;

// The round's sequencer: a start tap casts, the checker by the rod reels in, and the big objects
// brought home count toward the level's target. Two flags keep rounds from overlapping: a round
// runs while `shotAction` is set, and reeling stays locked by `pullTheRod` until the cast has
// put the magnet in the water and handed it to the player.
class GameFlowManager : public Engine::Component {
public:
    void Start() override;

    void RegisterGameFlowManager();
    void PullTheRod();

    bool ShotActionFlag() const { return shotAction; }
    bool PullTheRodFlag() const { return pullTheRod; }
    int BigObjectCounter() const { return bigObjectCounter; }
    int TargetBigObjectCount() const { return targetBigObjectCount; }

private:
    void ShotRod(Managers::Events::EventArgs* args);
    void TakeCollaborators();
    bool FindCollaborators();
    Engine::Routine ShotAction();
    Engine::Routine PulTheRodAction();

    Engine::Ref<HookController> hookController;
    Engine::Ref<CameraController> cameraController;
    Engine::Ref<PlayerSwerveController> playerSwerveController;
    Engine::Ref<MagnetController> magnetController;
    bool shotAction = false;
    // Locked from the start: a magnet hanging in the checker before the first cast must not reel
    // in a round that was never cast.
    bool pullTheRod = true;
    bool collaboratorsTaken = false;
    // Every collaborator was found; without them a round would fail part-way.
    bool ready = false;
    int bigObjectCounter = 0;
    int targetBigObjectCount = 0;
    // Where the last start tap aimed; the rod takes it when the magnet flies.
    glm::vec3 castAim{0};
};

} // namespace Orvo::Tidewick
