#pragma once
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Ref.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"
#include "game/presentation/PointGizmoHandler.h"

namespace Orvo::Utility::Triangulator {

// Turns the handler's outline into a flat mesh on this object: the points at z = 0, cut into
// triangles by ear clipping, drawn with the handler's material.
class PolygonTester : public Engine::Component {
public:
    // Builds the mesh and adds a new mesh renderer for it on every call.
    void DoTriangulate();

    // The mesh the last call built; null before the first.
    const Engine::Mesh* BuiltMesh() const { return meshes.empty() ? nullptr : meshes.back().get(); }

    void VisitFields(Engine::FieldVisitor& v) override;

private:
    Engine::Ref<PointGizmoHandler> handler;
    std::vector<glm::vec2> vertices2D;
    Engine::Ref<Engine::Material> meshMaterial;
    // Every built mesh lives as long as the tester, as the renderers added for them do.
    std::vector<std::unique_ptr<Engine::Mesh>> meshes;
};

} // namespace Orvo::Utility::Triangulator
