#pragma once
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"
#include "game/gameplay/MoveCollectable.h"

namespace Orvo::Tidewick {

// The payout's money-icon launcher on the HUD, held by the main manager. Icons start where the
// caught object shows on screen and fly to the wallet icon.
class CollectableController : public Engine::Component {
public:
    // Launches one icon from the screen point of `targetPosition` that leaves after
    // `delayAppend` seconds and credits `appendValue` when it lands. When every icon is in
    // flight the value is credited at once, so no money is lost.
    void DollarCollect(const glm::vec3& targetPosition, float delayAppend, int appendValue);

    Engine::Transform* TargetTransform() const { return targetTransform.Get(); }
    const std::vector<Engine::Ref<MoveCollectable>>& MoveCollectables() const { return moveCollectables; }

    void Awake() override;
    void VisitFields(Engine::FieldVisitor& v) override;

private:
    Engine::Ref<Engine::Transform> targetTransform;
    std::vector<Engine::Ref<MoveCollectable>> moveCollectables;
};

} // namespace Orvo::Tidewick
