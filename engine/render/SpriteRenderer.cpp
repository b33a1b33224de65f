/*
 * Adds the sprite, tint and flip flags after the fields the base renderer visits.
 */
#include "engine/render/SpriteRenderer.h"

#include "engine/files/FieldVisitor.h"

namespace Engine {

void SpriteRenderer::VisitFields(FieldVisitor& v) {
    Renderer::VisitFields(v);
    v.Field("sprite", sprite);
    v.Field("color", color);
    v.Field("flipX", flipX);
    v.Field("flipY", flipY);
}

} // namespace Engine
