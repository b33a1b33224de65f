/*
 * Passes the outline points and their material to the field visitor, after the base component's
 * own fields.
 */
#include "game/presentation/PointGizmoHandler.h"

#include "engine/files/FieldVisitor.h"

namespace Orvo::Utility::Triangulator {

void PointGizmoHandler::VisitFields(Engine::FieldVisitor& v) {
    Component::VisitFields(v);
    v.Field("vertices", vertices);
    v.Field("textureMaterial", textureMaterial);
}

} // namespace Orvo::Utility::Triangulator
