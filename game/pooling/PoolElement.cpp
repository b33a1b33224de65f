/*
 * Ties a copy's engine callbacks to the pool that made it: deactivation can queue the copy again,
 * and a move to another parent is reported for the next reset.
 */
#include "game/pooling/PoolElement.h"

#include "engine/files/FieldVisitor.h"
#include "engine/scene/GameObject.h"
#include "game/pooling/PoolingManager.h"

namespace Orvo::Managers::Pool {

void PoolElement::VisitFields(Engine::FieldVisitor& v) {
    v.Field("poolId", poolId);
    v.Field("goBackOnDisable", goBackOnDisable);
}

void PoolElement::Initialize(bool gBackOnDisable, PoolID id) {
    goBackOnDisable = gBackOnDisable;
    poolId = id;
}

void PoolElement::GoBackToPool() {
    if (auto* owner = pool.Get()) owner->GoBackToPool(*this);
}

void PoolElement::Deactivator() { gameObject().SetActive(false); }

void PoolElement::OnDisable() {
    if (!isApplicationQuitting && goBackOnDisable) GoBackToPool();
}

void PoolElement::OnApplicationQuit() { isApplicationQuitting = true; }

void PoolElement::OnTransformParentChanged() {
    auto* owner = pool.Get();
    // Coming back under the pool's own parent is a parent change too; the comparison keeps such
    // returns off the moved list.
    if (owner && transform().parent() != owner->PoolParent()) owner->PoolElementParentChanged(*this);
}

} // namespace Orvo::Managers::Pool
