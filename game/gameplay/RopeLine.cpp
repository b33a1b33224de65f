/*
 * Copies the rope's particle positions, in particle order, to the line renderer beside it, and
 * leaves the line untouched if either component is absent.
 */
#include "game/gameplay/RopeLine.h"

#include "engine/physics/Rope.h"
#include "engine/render/LineRenderer.h"
#include "engine/scene/GameObject.h"

namespace Orvo::Tidewick {

void RopeLine::LateUpdate() {
    auto* rope = gameObject().GetComponent<Engine::Rope>();
    auto* line = gameObject().GetComponent<Engine::LineRenderer>();
    if (!rope || !line) return;
    // The buffer outlives the frame, so an unchanged particle count reuses its storage.
    points.resize(static_cast<size_t>(rope->particleCount()));
    for (int i = 0; i < rope->particleCount(); ++i)
        points[static_cast<size_t>(i)] = rope->GetParticlePosition(i);
    line->SetPositions(points);
}

} // namespace Orvo::Tidewick
