#pragma once
#include <glm/vec4.hpp>

#include "engine/core/Ref.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"

namespace Engine {

// Draws a sprite on the XY plane of its transform, tinted by `color`.
class SpriteRenderer final : public Renderer {
public:
    Ref<Sprite> sprite;
    glm::vec4 color{1.f};
    bool flipX = false;
    bool flipY = false;

    void VisitFields(FieldVisitor& v) override;
};

} // namespace Engine
