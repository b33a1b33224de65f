/*
 * Logs a non-empty shape name that no primitive has, and visits the two mesh sources after the
 * fields every renderer shares.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/Log.h"
#include "engine/files/FieldVisitor.h"

namespace Engine {

void MeshRenderer::Awake() {
    if (!mesh.empty() && !Mesh::IsPrimitiveName(mesh))
        Log::Error(ToString() + ": no mesh named '" + mesh +
                   "' (Cube, Sphere, Cylinder, Plane, Quad or Capsule)");
}

void MeshRenderer::VisitFields(FieldVisitor& v) {
    Renderer::VisitFields(v);
    v.Field("mesh", mesh);
    v.Field("model", meshObject_);
}

} // namespace Engine
