#pragma once
#include <array>
#include <cstddef>
#include <functional>
#include <vector>

#include "engine/render/gl/GlApi.h"
#include "engine/render/gl/GlState.h"
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace Engine {

// Tinted, textured triangles gathered on the CPU and drawn in as few calls as the textures allow:
// sprites, lines, UI quads and glyphs all go through it. For a program that picks its texture by
// slot, one draw holds up to kTextureSlots textures, each vertex naming its slot, so a HUD of
// images and labels in several atlases is one call; a further texture, or a Flush, draws what was
// gathered. A program of one texture draws one texture a call.
//
// Every draw of a frame streams into storage of its own: a software driver that is handed new
// data for a buffer a queued draw still reads has to finish that draw first, so refilling one
// buffer would make each call wait for all before it.
class GlQuadBatch {
public:
    // Texture units a draw binds, 0 up; GL ES 3.0 guarantees a fragment shader 16.
    static constexpr int kTextureSlots = 8;

    struct Vertex {
        glm::vec3 position;
        glm::vec2 uv;
        glm::vec4 color;
        // The texture slot; set by the batch.
        float slot = 0;
    };
    // A vertex at a point of the world, or of the screen in pixels.
    static Vertex At(const glm::vec3& position, glm::vec2 uv, const glm::vec4& color) {
        return {position, uv, color};
    }
    static Vertex At(glm::vec2 position, glm::vec2 uv, const glm::vec4& color) {
        return {glm::vec3(position, 0), uv, color};
    }

    GlQuadBatch() = default;
    ~GlQuadBatch();
    GlQuadBatch(const GlQuadBatch&) = delete;
    GlQuadBatch& operator=(const GlQuadBatch&) = delete;

    // Needs a current context; attribute locations 0, 1, 2, 3 are position, uv, colour, slot. Binds
    // through `state`, which must outlive the batch.
    void Initialize(GlState& state);
    // A new frame: the storage of the last one is free to be filled again.
    void BeginFrame() { nextStream_ = 0; }

    // The most slots a draw may use from now on, 1 to kTextureSlots: 1 (as at the start) for a
    // program of one texture. With `useProgram`, each draw first calls it with the slots it uses,
    // so it can put in place a program that samples no more than those. Draws what was gathered
    // before.
    void SetTextureSlots(int slots, std::function<void(int used)> useProgram = {});
    // The texture the triangles added next are drawn with. Draws what was gathered first only when
    // every slot already holds another texture.
    void SetTexture(GLuint texture);
    // Corners counter-clockwise from the lower left.
    void AddQuad(const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d);
    void AddTriangle(const Vertex& a, const Vertex& b, const Vertex& c);
    // Draws and empties; the caller has the program and its uniforms in place. The program samples
    // slot i from texture unit i.
    void Flush();
    // Draw calls made since the batch was made, so a frame's share is the difference.
    size_t draws() const { return draws_; }

private:
    struct Stream {
        GLuint vao = 0;
        GLuint vbo = 0;
        size_t capacity = 0;
        // What the buffer holds: the same draw as the frame before (the sky, a HUD at rest) is
        // not uploaded again.
        std::vector<Vertex> held;
    };
    Stream& NextStream();

    GlState* state_ = nullptr;
    std::vector<Vertex> vertices_;
    std::array<GLuint, kTextureSlots> textures_{};
    int slots_ = 1;
    std::function<void(int)> useProgram_;
    int slotsUsed_ = 0;
    float slot_ = 0;
    std::vector<Stream> streams_;
    size_t nextStream_ = 0;
    size_t draws_ = 0;
};

} // namespace Engine
