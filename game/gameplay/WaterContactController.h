#pragma once
#include "engine/core/Ref.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Component.h"

namespace Orvo::Managers::Pool {
class PoolingManager;
}

namespace Orvo::Tidewick {

// The water surface's trigger: a coin that falls in splashes once, until it is reset.
class WaterContactController : public Engine::Component {
public:
    void Start() override;
    void OnTriggerEnter(Engine::Collider& other) override;

private:
    Engine::Ref<Orvo::Managers::Pool::PoolingManager> poolingManager;
};

} // namespace Orvo::Tidewick
