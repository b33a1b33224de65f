#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "engine/core/Ref.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture2D.h"
#include "engine/render/gl/GlApi.h"
#include "engine/render/gl/GlState.h"

namespace Engine {

// The scene's meshes and textures as the GL context holds them: uploaded the first time a pass
// asks for one, kept while what they were made from lives, released once it is destroyed.
class GlResources {
public:
    // A mesh's vertex array: interleaved position, normal and uv at attributes 0, 1 and 2, its
    // triangles as the index buffer.
    struct MeshBuffers {
        GLuint vao = 0;
        GLuint vbo = 0;
        GLuint ebo = 0;
        GLsizei indexCount = 0;
        // Counts uploads, so draws sorted by mesh come out in the same order on every run.
        uint32_t order = 0;
        // The mesh uploaded: a model's meshes can be freed, and a new one made at the same address.
        Ref<Mesh> owner;
        // The instance the vertex array's per-instance attributes point at, kNotPointed before the
        // mesh pass first draws it. A steady frame puts a mesh's batch at the same place in the
        // instance buffer, so they are pointed again only when it moves.
        size_t instancesAt = kNotPointed;
    };
    static constexpr size_t kNotPointed = ~size_t{0};

    GlResources() = default;
    // The context must still be current, as GL objects are released here.
    ~GlResources();
    GlResources(const GlResources&) = delete;
    GlResources& operator=(const GlResources&) = delete;

    // Needs a current context; binds through `state`, which must outlive this.
    void Initialize(GlState& state);

    MeshBuffers& Buffers(const Mesh& mesh);
    // The GL texture for `texture`, uploaded the first time it is asked for; white for none.
    GLuint TextureFor(Texture2D* texture);
    GLuint whiteTexture() const { return whiteTexture_; }
    // Forgets the uploads of meshes and textures that have been destroyed, their GL objects too.
    void ReleaseDead();

private:
    void DeleteBuffers(MeshBuffers& buffers);
    GLuint MakeTexture(int width, int height, const uint8_t* rgba, bool smooth);

    GlState* state_ = nullptr;
    GLuint whiteTexture_ = 0;
    uint32_t meshUploads_ = 0;
    std::unordered_map<const Mesh*, MeshBuffers> meshes_;
    std::unordered_map<GLuint, Ref<Texture2D>> textures_;
};

} // namespace Engine
