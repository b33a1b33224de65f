#pragma once
#include <map>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "game/core/EventArgs.h"
#include "game/pooling/CopyQueue.h"
#include "game/pooling/PoolID.h"
#include "game/pooling/PoolObject.h"
#include "game/pooling/ScriptablePooling.h"

namespace Orvo::Managers::Pool {

class PoolElement;

// Ready-made copies of what play spawns again and again: currency icons, splashes, coins. All
// copies are made at start-up under `poolParent`; a pool that runs dry makes one more on the spot,
// so a pool only grows and never destroys. Copies moved into a level scene are pulled back under
// `poolParent` at every level finish and restart, before that scene is unloaded.
class PoolingManager : public Engine::Component {
public:
    Engine::Ref<ScriptablePooling> poolingData;
    Engine::Ref<Engine::Transform> poolParent;
    PoolID testPoolId = PoolID::Currency;

    // Builds every pool and listens for the level's end. Throws, naming the template, when a
    // template carries no PoolElement: such a copy could never come back.
    void Initialize();

    // An active copy placed as asked, or null when the pool is empty and no entry carries the
    // id's name.
    Engine::GameObject* GetGameObjectById(PoolID poolId, const glm::vec3& position,
                                          const glm::quat& rotation);
    Engine::GameObject* GetGameObjectById(PoolID poolId, const glm::vec3& position, const glm::quat& rotation,
                                          const glm::vec3& targetScale);
    Engine::GameObject* GetGameObjectById(PoolID poolId);
    Engine::GameObject* GetGameObjectById(PoolID poolId, const Engine::Transform& objectTransform);
    Engine::GameObject* GetGameObjectById(PoolID poolId, const glm::vec3& position);

    // A copy with its particle effect started. With `parentInfo`, the copy becomes its sibling and
    // keeps the requested world position.
    Engine::GameObject* GetParticleById(PoolID poolId, const glm::vec3& position,
                                        const glm::vec3& targetScale, const glm::vec3& targetRotation,
                                        const Engine::Transform* parentInfo);
    Engine::GameObject* GetParticleById(PoolID poolId, const glm::vec3& position,
                                        const glm::vec3& targetScale, const Engine::Transform* parentInfo);
    Engine::GameObject* GetParticleById(PoolID poolId, const Engine::Transform& referance);
    Engine::GameObject* GetParticleById(PoolID poolId, const Engine::Transform& referance,
                                        const glm::vec3& targetScale);

    // Back at the end of the element's queue, where and as it is.
    void GoBackToPool(PoolElement& elementToGoBackToPool);
    // Under `poolParent` (world pose kept), then queued; stays active.
    void GoBackToPool(Engine::GameObject& poolObject);
    // Deactivated, then queued under `poolId`; stays where it is.
    void GoBackToPool(PoolID poolId, Engine::GameObject& objectToAddPool);

    void PoolElementParentChanged(PoolElement& parentChangedObject);
    void OnPoolElementDestroyed(PoolElement& destroyedPoolElement);
    // An editor aid: hands out one copy of `testPoolId`.
    void GetTestGameObject();

    Engine::Transform* PoolParent() const { return poolParent.Get(); }
    // The copies waiting in a pool, front first (copies destroyed by others are left out).
    std::vector<Engine::GameObject*> Waiting(PoolID poolId) const;
    bool HasPool(PoolID poolId) const { return objectPools.count(poolId) != 0; }
    // Copies moved away from `poolParent` since the last reset, in the order reported.
    std::vector<PoolElement*> ParentsChangedPoolObjects() const;

    // Wakes every waiting copy once, the first time the pool's object is live: a copy's parts set
    // themselves up (physics bodies, materials, particle storage) here, not mid-round the first
    // time a copy is handed out.
    void Start() override;

    void VisitFields(Engine::FieldVisitor& v) override;

private:
    Engine::GameObject* Request(PoolID poolId, const glm::vec3& position, const glm::quat& rotation,
                                const glm::vec3* targetScale);
    Engine::GameObject* Particle(PoolID poolId, const glm::vec3& position, const glm::vec3& targetScale,
                                 const glm::vec3* targetRotation, const Engine::Transform* parentInfo);
    Engine::GameObject* TakeWaiting(PoolID poolId);
    Engine::GameObject* Grow(PoolID poolId, const glm::vec3& position, const glm::quat& rotation);
    PoolElement& Adopt(Engine::GameObject& copy, const PoolObject& entry, PoolID poolId);
    void Enqueue(PoolID poolId, Engine::GameObject& copy);
    void ResetPool(Events::EventArgs* args);

    std::vector<Engine::Ref<PoolElement>> parentsChangedPoolObjects;
    // Refs, so a copy destroyed by someone else reads empty and is skipped instead of handed out.
    std::map<PoolID, CopyQueue<Engine::Ref<Engine::GameObject>>> objectPools;
    bool isInitialized = false;
};

} // namespace Orvo::Managers::Pool
