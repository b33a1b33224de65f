/*
 * Turns a "Coin" collider entering the trigger into one WaterSplash particle from the pooling
 * manager, which is looked up at Start and kept.
 */
#include "game/gameplay/WaterContactController.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "game/core/MainManager.h"
#include "game/pooling/PoolingManager.h"

namespace Orvo::Tidewick {

void WaterContactController::Start() {
    poolingManager =
        Engine::Ref<Managers::Pool::PoolingManager>(Managers::MainManager::Instance()->PoolingManager());
}

void WaterContactController::OnTriggerEnter(Engine::Collider& other) {
    Engine::GameObject& coin = other.gameObject();
    if (!coin.CompareTag("Coin")) return;
    // Retagged so it splashes once; its reset tags it "Coin" again.
    coin.SetTag("Untagged");
    // Tried again here in case Start found no pooling manager.
    if (!poolingManager)
        poolingManager =
            Engine::Ref<Managers::Pool::PoolingManager>(Managers::MainManager::Instance()->PoolingManager());
    auto* pool = poolingManager.Get();
    if (!pool) return;
    const glm::vec3 at = other.transform().position();
    // The splash takes x and z from the coin but its height from this object, so how deep the coin
    // already is makes no difference.
    pool->GetParticleById(PoolID::WaterSplash, glm::vec3(at.x, transform().position().y, at.z), glm::vec3(1),
                          glm::vec3(-90, 0, 0), nullptr);
}

} // namespace Orvo::Tidewick
