#pragma once
#include <string>

#include "engine/core/Ref.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"

namespace Engine {

// Draws a mesh with the renderer's materials: one of the built-in shapes, named in `mesh`, or a
// mesh of a model file (`model`, "Models/Wheel.glb#Tyre") or given in code, which takes precedence.
// A model's mesh that loaded empty (a build that reads no models) leaves the built-in shape to
// draw, so a template names both and looks right everywhere.
class MeshRenderer final : public Renderer {
public:
    // A primitive name ("Cube", "Sphere"...); empty draws nothing.
    std::string mesh;

    // The mesh given in code while it lives, else the shared primitive `mesh` names, else null.
    Mesh* sharedMesh() const {
        Mesh* given = meshObject_.Get();
        return given && !given->triangles.empty() ? given : Mesh::Primitive(mesh);
    }
    void SetSharedMesh(Mesh* m) { meshObject_ = Ref<Mesh>(m); }

    // A misspelt name would otherwise just draw nothing; say so once when the object wakes.
    void Awake() override;
    void VisitFields(FieldVisitor& v) override;

private:
    Ref<Mesh> meshObject_;
};

} // namespace Engine
