#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/gl/GlApi.h"
#include "engine/render/gl/GlProgram.h"
#include "engine/render/gl/GlQuadBatch.h"
#include "engine/render/gl/GlResources.h"
#include "engine/render/gl/GlState.h"
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace Engine {

class Camera;
class LineRenderer;
class SpriteRenderer;

// The world's unlit, tinted things, gathered into the quad batch: lines as ribbons that face the
// camera, and sprites, a hundred texels to a world unit (the usual authoring scale, as sprites
// have no pixels-per-unit of their own).
class GlUnlitPass {
public:
    GlUnlitPass() = default;
    GlUnlitPass(const GlUnlitPass&) = delete;
    GlUnlitPass& operator=(const GlUnlitPass&) = delete;

    // Needs a current context; false with `error` set when the shader does not build. Binds
    // through `state`, draws through `batch` and uploads through `resources`, which must outlive
    // this.
    bool Initialize(GlState& state, GlQuadBatch& batch, GlResources& resources, const std::string& header,
                    std::string& error);

    // The lines, with the depth state as the opaque meshes left it.
    void DrawLines(const Camera& camera, const glm::mat4& viewProjection,
                   const std::vector<LineRenderer*>& lines);
    // The sprites over what is drawn, depth-tested but leaving the depth alone: by sorting order
    // as authored, and within one order the farther first.
    void DrawSprites(const Camera& camera, const glm::mat4& viewProjection,
                     const std::vector<SpriteRenderer*>& sprites);

private:
    // What DrawSprites sorts: one sprite.
    struct Item {
        int order;
        float depth;
        const SpriteRenderer* sprite;
        uint32_t sceneIndex;
    };

    GlState* state_ = nullptr;
    GlQuadBatch* batch_ = nullptr;
    GlResources* resources_ = nullptr;
    GlProgram program_;
    GLint mvp_ = -1;
    // Scratch kept from frame to frame so a steady frame does not allocate for it.
    std::vector<glm::vec3> linePoints_;
    std::vector<glm::vec3> lineSides_;
    std::vector<Item> items_;
};

} // namespace Engine
