#pragma once
#include "engine/core/Ref.h"
#include "engine/scene/Component.h"

namespace Engine {
class Rope;
}

namespace Orvo::Tidewick {

// Lets an object on the line (a float, a weight) ride one rope particle and turn with the rope.
// It runs after every update of the frame, so it sees the rope as simulated for that frame; it
// starts on the first frame and stops for good when the component is disabled.
class RopeAttachment : public Engine::Component {
public:
    void Start() override;
    void LateUpdate() override;
    void OnDisable() override;
    void VisitFields(Engine::FieldVisitor& v) override;

private:
    Engine::Ref<Engine::Rope> rope;
    // At least 2: the object looks back two particles toward the rod.
    int particleIndex = 2;
    float rotateSpeed = 5;
    bool riding = false;
};

} // namespace Orvo::Tidewick
