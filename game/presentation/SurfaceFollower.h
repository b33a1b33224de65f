#pragma once
#include "engine/scene/Component.h"

namespace Orvo::Tidewick {

// Keeps its object lying flat on the water at its parent's place: the parent's x and z, the
// water's height plus `lift`, level and turned only about the vertical as the parent is. The
// magnet's field disc hangs on it, so a magnet that tilts or sinks no longer tilts the disc into
// the water, where the surface cut it along a straight line.
class SurfaceFollower : public Engine::Component {
public:
    void Start() override { Place(); }
    void LateUpdate() override { Place(); }
    void VisitFields(Engine::FieldVisitor& v) override;

private:
    void Place();

    // The world height of the water surface.
    float waterHeight = 0;
    // Held this far above the surface, so the disc's faces never touch it.
    float lift = 0.03f;
};

} // namespace Orvo::Tidewick
