#pragma once
#include <cstddef>
#include <vector>

#include "engine/render/gl/GlApi.h"
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace Engine {

// Tinted, textured triangles gathered on the CPU and drawn in one call per texture: sprites,
// particles, UI quads and glyphs all go through it.
class GlQuadBatch {
public:
    struct Vertex {
        glm::vec3 position;
        glm::vec2 uv;
        glm::vec4 color;
    };

    GlQuadBatch() = default;
    ~GlQuadBatch();
    GlQuadBatch(const GlQuadBatch&) = delete;
    GlQuadBatch& operator=(const GlQuadBatch&) = delete;

    // Needs a current context; attribute locations 0, 1, 2 are position, uv, colour.
    void Initialize();

    // Draws what was gathered first when the texture changes, so callers just add in draw order.
    void SetTexture(GLuint texture);
    // Corners counter-clockwise from the lower left.
    void AddQuad(const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d);
    void AddTriangle(const Vertex& a, const Vertex& b, const Vertex& c);
    // Draws and empties; the caller has the program and its uniforms in place.
    void Flush();
    // Draw calls made since the batch was made, so a frame's share is the difference.
    size_t draws() const { return draws_; }

private:
    std::vector<Vertex> vertices_;
    GLuint texture_ = 0;
    GLuint vao_ = 0;
    GLuint vbo_ = 0;
    size_t capacity_ = 0;
    size_t draws_ = 0;
};

} // namespace Engine
