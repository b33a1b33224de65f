#pragma once
#include <vector>

#include <glm/vec3.hpp>

#include "engine/scene/Component.h"

namespace Orvo::Tidewick {

// Draws the fishing line: every frame, after the rope has moved, the rope's particles become the
// points of the line renderer on the same object, from the rod's tip to the magnet.
class RopeLine : public Engine::Component {
public:
    void LateUpdate() override;

private:
    std::vector<glm::vec3> points;
};

} // namespace Orvo::Tidewick
