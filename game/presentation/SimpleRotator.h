#pragma once
#include <glm/vec3.hpp>

#include "engine/scene/Component.h"

namespace Orvo::Utility {

// Turns its object steadily about its own axes, `rotationSpeed` degrees a second about each.
class SimpleRotator : public Engine::Component {
public:
    glm::vec3 rotationSpeed{0};

    void Update() override;
    void VisitFields(Engine::FieldVisitor& v) override;
};

} // namespace Orvo::Utility
