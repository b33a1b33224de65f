#pragma once
#include <string>

#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"

namespace Engine {

// Draws one of the built-in meshes with the renderer's materials.
class MeshRenderer final : public Renderer {
public:
    // A primitive name ("Cube", "Sphere"...); empty draws nothing.
    std::string mesh;

    // The shared primitive `mesh` names, or null.
    Mesh* sharedMesh() const { return Mesh::Primitive(mesh); }

    // A misspelt name would otherwise just draw nothing; say so once when the object wakes.
    void Awake() override;
    void VisitFields(FieldVisitor& v) override;
};

} // namespace Engine
