#include "engine/render/LineRenderer.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/files/FieldVisitor.h"

namespace Engine {
namespace {

// Centripetal weighting would need square roots per span; the uniform spline is enough for the
// evenly spaced particles of a rope and never overshoots far between them.
glm::vec3 CatmullRom(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2, const glm::vec3& p3,
                     float t) {
    const float t2 = t * t, t3 = t2 * t;
    return 0.5f * ((2.f * p1) + (-p0 + p2) * t + (2.f * p0 - 5.f * p1 + 4.f * p2 - p3) * t2 +
                   (-p0 + 3.f * p1 - 3.f * p2 + p3) * t3);
}

} // namespace

void LineRenderer::SetPosition(int index, const glm::vec3& point) {
    if (index < 0 || index >= positionCount())
        throw std::out_of_range("line point " + std::to_string(index) + " of " +
                                std::to_string(positionCount()));
    positions_[static_cast<size_t>(index)] = point;
}

void LineRenderer::SetPositionCount(int count) {
    const glm::vec3 last = positions_.empty() ? glm::vec3(0) : positions_.back();
    positions_.resize(static_cast<size_t>(std::max(count, 0)), last);
}

void LineRenderer::SmoothedPoints(std::vector<glm::vec3>& out) const {
    out.clear();
    const size_t n = positions_.size();
    if (n < 2) return;
    const int pieces = std::clamp(subdivisions, 1, kMaxSubdivisions);
    out.reserve((n - 1) * static_cast<size_t>(pieces) + 1);
    for (size_t i = 0; i + 1 < n; ++i) {
        // The ends are mirrored past themselves, so the curve leaves each end along its first span.
        const glm::vec3& p1 = positions_[i];
        const glm::vec3& p2 = positions_[i + 1];
        const glm::vec3 p0 = i > 0 ? positions_[i - 1] : 2.f * p1 - p2;
        const glm::vec3 p3 = i + 2 < n ? positions_[i + 2] : 2.f * p2 - p1;
        out.push_back(p1);
        for (int k = 1; k < pieces; ++k)
            out.push_back(CatmullRom(p0, p1, p2, p3, static_cast<float>(k) / static_cast<float>(pieces)));
    }
    out.push_back(positions_.back());
}

void LineRenderer::VisitFields(FieldVisitor& v) {
    Renderer::VisitFields(v);
    v.Field("positions", positions_);
    v.Field("width", width);
    v.Field("color", color);
    v.Field("subdivisions", subdivisions);
}

} // namespace Engine
