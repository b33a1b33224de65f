#pragma once
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Ref.h"
#include "engine/files/Asset.h"
#include "engine/render/Texture2D.h"

namespace Engine {

// A rectangle of a texture with a pivot. A PNG path loaded as a sprite gives the whole image.
class Sprite final : public Asset {
public:
    Sprite(Texture2D* texture, glm::vec4 rect, glm::vec2 pivot)
        : texture_(texture), rect_(rect), pivot_(pivot) {}

    Texture2D* texture() const { return texture_.Get(); }
    // x, y, width, height in pixels of the texture.
    glm::vec4 rect() const { return rect_; }
    glm::vec2 pivot() const { return pivot_; }

private:
    Ref<Texture2D> texture_;
    glm::vec4 rect_;
    glm::vec2 pivot_;
};

} // namespace Engine
