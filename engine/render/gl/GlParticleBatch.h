#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/render/Material.h"
#include "engine/render/gl/GlApi.h"
#include "engine/render/gl/GlProgram.h"
#include "engine/render/gl/GlState.h"
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace Engine {

class ParticleSystem;

// Draws particles as camera-facing soft discs, every particle of one material in a single
// instanced draw call. A material whose shader is "Particles/Additive" adds light (sparks, glints)
// and needs no order; any other blends by alpha, its particles sorted farthest first across all
// the systems that share it. "_Softness" (0 a hard disc, 1 a glow fading from the centre, 0.5 when
// absent) shapes the disc and "_Color" tints it. The instance data lives in buffers kept from frame
// to frame, so a steady frame allocates nothing.
class GlParticleBatch {
public:
    GlParticleBatch() = default;
    ~GlParticleBatch();
    GlParticleBatch(const GlParticleBatch&) = delete;
    GlParticleBatch& operator=(const GlParticleBatch&) = delete;

    // Needs a current context; false with `error` set when the shader does not build. Binds
    // through `state`, which must outlive the batch.
    bool Initialize(GlState& state, const std::string& header, std::string& error);

    // The particles of `systems` over what is drawn, depth-tested against it but leaving the depth
    // alone. Returns the draw calls made.
    int Draw(const std::vector<ParticleSystem*>& systems, const glm::mat4& view,
             const glm::mat4& viewProjection);

    static constexpr const char* kAdditiveShader = "Particles/Additive";

private:
    struct Instance {
        glm::vec3 position;
        float size;
        glm::vec4 color;
        // Distance from the eye, for the back-to-front sort of blended groups; not drawn.
        float depth;
    };
    struct Group {
        // Empty for the particles of systems without a material.
        Ref<Material> material;
        bool hasMaterial = false;
        bool additive = false;
        float hardness = 0.5f;
        glm::vec4 tint{1};
        std::vector<Instance> instances;
    };

    Group& GroupFor(const Material* material);
    void DrawGroup(const Group& group, size_t firstInstance);

    GlState* state_ = nullptr;
    GlProgram program_;
    GLint viewProjection_ = -1, right_ = -1, up_ = -1, tint_ = -1, hardness_ = -1;
    GLuint vao_ = 0;
    GLuint cornerBuffer_ = 0;
    GLuint instanceBuffer_ = 0;
    size_t capacity_ = 0;
    std::vector<Group> groups_;
    // Every group's instances in drawing order, uploaded in one go.
    std::vector<Instance> upload_;
};

} // namespace Engine
