#include "game/presentation/PolygonTester.h"

#include <glm/geometric.hpp>

#include "engine/files/FieldVisitor.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "game/presentation/Triangulator.h"

namespace Orvo::Utility::Triangulator {
namespace {

// Area-weighted face normals summed at each corner. A front face runs counter-clockwise on screen
// and its normal points at the viewer; a corner no triangle uses faces -Z, like the outline.
std::vector<glm::vec3> RecalculateNormals(const Engine::Mesh& mesh) {
    std::vector<glm::vec3> normals(mesh.vertices.size(), glm::vec3(0));
    for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
        const uint32_t a = mesh.triangles[t], b = mesh.triangles[t + 1], c = mesh.triangles[t + 2];
        const glm::vec3 face =
            glm::cross(mesh.vertices[c] - mesh.vertices[a], mesh.vertices[b] - mesh.vertices[a]);
        normals[a] += face;
        normals[b] += face;
        normals[c] += face;
    }
    for (glm::vec3& n : normals)
        n = glm::length(n) > 0 ? glm::normalize(n) : glm::vec3(0, 0, -1);
    return normals;
}

} // namespace

void PolygonTester::VisitFields(Engine::FieldVisitor& v) {
    Component::VisitFields(v);
    v.Field("handler", handler);
    v.Field("vertices2D", vertices2D);
    v.Field("meshMaterial", meshMaterial);
}

void PolygonTester::DoTriangulate() {
    PointGizmoHandler* h = handler.Get();
    if (!h) return;
    vertices2D = h->GetPoints();
    meshMaterial = Engine::Ref<Engine::Material>(h->GetMaterial());

    auto mesh = std::make_unique<Engine::Mesh>();
    mesh->SetName(gameObject().name() + " polygon");
    for (const glm::vec2& p : vertices2D)
        mesh->vertices.emplace_back(p.x, p.y, 0.f);
    // The triangulator hands its triangles over clockwise in the plane; turned round, they face a
    // camera that looks at the outline along +Z, as our front faces run counter-clockwise.
    const std::vector<int32_t> indices = Triangulator(vertices2D).Triangulate();
    for (size_t t = 0; t + 2 < indices.size(); t += 3)
        for (size_t corner : {t, t + 2, t + 1})
            mesh->triangles.push_back(static_cast<uint32_t>(indices[corner]));
    mesh->normals = RecalculateNormals(*mesh);

    // The new renderer draws the new mesh; the material goes to the object's first renderer, so
    // an outline cut once is drawn with the handler's material.
    gameObject().AddComponent<Engine::MeshRenderer>()->SetSharedMesh(mesh.get());
    meshes.push_back(std::move(mesh));
    if (auto* renderer = gameObject().GetComponent<Engine::MeshRenderer>())
        renderer->SetSharedMaterial(meshMaterial.Get());
}

} // namespace Orvo::Utility::Triangulator
