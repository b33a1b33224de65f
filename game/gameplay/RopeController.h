#pragma once
#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

namespace Orvo::Tidewick {

// Hangs the fishing line's start on the rod: the rope's joint at the rod end becomes a child of
// the rod's tip, so it moves with every swing of the rod.
class RopeController : public Engine::Component {
public:
    void Start() override;
    void VisitFields(Engine::FieldVisitor& v) override;

    void ConnectToRod(Engine::Transform* connectPoint);

private:
    Engine::Ref<Engine::Transform> connectRodPoint;
    Engine::Ref<Engine::Transform> rodJoint;
};

} // namespace Orvo::Tidewick
