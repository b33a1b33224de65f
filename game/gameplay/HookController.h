#pragma once
#include <vector>

#include <glm/vec3.hpp>

#include "engine/animation/Animator.h"
#include "engine/core/Ref.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/tween/Tween.h"
#include "game/gameplay/GameplayTypes.h"

namespace Engine {
class RopeParticleAttachment;
}
namespace Orvo::Managers {
class AudioManager;
}
namespace Orvo::Utility {
class HapticController;
}

namespace Orvo::Tidewick {

// The rod and the magnet's flight: throws the magnet to a landing point ahead of the rod, lets
// it loose in the water, and carries it home at the reel. The rod's look follows the line length.
class HookController : public Engine::Component {
public:
    // World point where the current or next cast lands.
    glm::vec3 JumpPosition{0};

    void Awake() override;
    void Start() override;

    void ThrowRodAnimation();
    // Flies the magnet to the end of the line, across at the x of `aim` (the start tap's world
    // point) within the lane.
    void FlyHook(const glm::vec3& aim);
    void PullTheRod();
    void ReturnShotReady();
    void ShotLengthUpdate(float targetLengthValue);

    // False when the scene's data leaves the rod unable to cast; the round then never starts.
    bool IsPlayable() const { return isPlayable; }
    float LengthValue() const { return lengthValue; }
    Engine::Transform* Magnet() const { return magnet.Get(); }
    Engine::Rigidbody* MagnetRigidbody() const { return magnetRigidbody.Get(); }
    const std::vector<Engine::Ref<Engine::GameObject>>& HookUpgradeObjects() const {
        return hookUpgradeObjects;
    }
    Engine::Transform* RodMainParent() const { return rodMainParent.Get(); }

    void VisitFields(Engine::FieldVisitor& v) override;

private:
    friend void Orvo::RegisterRoundTypes();

    void LevelUpRod();
    void PullRod();
    void Landing();
    // Straight out from the cast origin as far as the line reaches.
    glm::vec3 LineReach() const;

    Engine::Ref<Engine::RopeParticleAttachment> buoyAttachment;
    Engine::Ref<Engine::Animator> rodAnimator;
    Engine::Ref<Engine::Transform> magnet;
    Engine::Ref<Engine::Transform> targetFlyPosition;
    Engine::Ref<Engine::Transform> magnetShotRotateInfo;
    Engine::Ref<Engine::Transform> fishMoneyPosition;
    Engine::Ref<Engine::ParticleSystem> magnetParticle;
    std::vector<Engine::Ref<Engine::ParticleSystem>> magnetParticles;
    std::vector<Engine::Ref<Engine::GameObject>> hookUpgradeObjects;
    Engine::Ref<Engine::ParticleSystem> levelUpRodParticle;
    Engine::Ref<Engine::Transform> rodMainParent;
    int bigObjectLayerMask = 0;
    Engine::Ref<Utility::HapticController> hapticController;
    Engine::Ref<Engine::Rigidbody> magnetRigidbody;
    float lengthValue = 0;
    Engine::Tween rodScaleTween;
    Engine::Ref<Managers::AudioManager> audioManager;
    bool isPlayable = false;
};

} // namespace Orvo::Tidewick
