#pragma once
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Ref.h"
#include "engine/render/Material.h"
#include "engine/scene/Component.h"

namespace Orvo::Utility::Triangulator {

// The outline a designer lays out for a polygon mesh, and the material to draw it with.
class PointGizmoHandler : public Engine::Component {
public:
    std::vector<glm::vec2> vertices;

    void SetMaterial(Engine::Material* material) {
        textureMaterial = Engine::Ref<Engine::Material>(material);
    }
    Engine::Material* GetMaterial() const { return textureMaterial.Get(); }
    // A copy, so the caller may keep it while the outline is edited.
    std::vector<glm::vec2> GetPoints() const { return vertices; }

    void VisitFields(Engine::FieldVisitor& v) override;

private:
    Engine::Ref<Engine::Material> textureMaterial;
};

} // namespace Orvo::Utility::Triangulator
