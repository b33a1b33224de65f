#pragma once
#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "game/pooling/PoolID.h"

namespace Orvo::Managers::Pool {

class PoolingManager;

// On every pooled copy: which pool it belongs to, whether it goes back by itself when
// deactivated, and word to the pool when it is moved out from under the pool's parent.
class PoolElement : public Engine::Component {
public:
    PoolID PoolId() const { return poolId; }
    void SetPoolId(PoolID id) { poolId = id; }
    bool GoBackOnDisable() const { return goBackOnDisable; }
    bool IsApplicationQuitting() const { return isApplicationQuitting; }
    // The pool that made this copy; null for a copy no pool made, or once that pool is gone.
    PoolingManager* Pool() const { return pool.Get(); }

    void Initialize(bool gBackOnDisable, PoolID id);
    void GoBackToPool();
    // For animation events and delayed calls.
    void Deactivator();

    void OnDisable() override;
    void OnApplicationQuit() override;
    void OnTransformParentChanged() override;
    void VisitFields(Engine::FieldVisitor& v) override;

private:
    friend class PoolingManager;

    PoolID poolId = PoolID::Currency;
    bool goBackOnDisable = false;
    bool isApplicationQuitting = false;
    // The copy belongs to the pool that made it, so it never reaches a pool of another run.
    Engine::Ref<PoolingManager> pool;
    // Set while the copy stands in a queue, so that a copy handed back twice (once explicitly,
    // once by its deactivation) is queued once and never handed out to two users.
    bool waiting = false;
};

} // namespace Orvo::Managers::Pool
