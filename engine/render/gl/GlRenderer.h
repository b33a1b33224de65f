#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/RendererRegistry.h"
#include "engine/render/ScreenDrawList.h"
#include "engine/render/gl/GlApi.h"
#include "engine/render/gl/GlMeshPass.h"
#include "engine/render/gl/GlParticleBatch.h"
#include "engine/render/gl/GlQuadBatch.h"
#include "engine/render/gl/GlResources.h"
#include "engine/render/gl/GlScreenPass.h"
#include "engine/render/gl/GlSkyPass.h"
#include "engine/render/gl/GlState.h"
#include "engine/render/gl/GlUnlitPass.h"
#include "engine/render/gl/GlWaterPass.h"
#include "engine/render/gl/GlWorldTarget.h"
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace Engine {

class Camera;
class MeshRenderer;

// Draws into the current GL context: the main camera's view of the meshes, sprites and particles
// listed in the RendererRegistry, then the screen draw list it is handed (the UI, built above this
// layer). It owns every GL object it makes; the window owns the context and presents the frame.
// A frame goes pass by pass: the sky (GlSkyPass), the opaque meshes (GlMeshPass), the lines
// (GlUnlitPass), the water (GlWaterPass), the see-through meshes, the sprites and the particles
// (GlParticleBatch), into the world target (GlWorldTarget) where one is used, then the screen
// (GlScreenPass). The passes bind and switch through one mirror of the GL state (GlState), so the
// renderer expects to be the only one changing that state in its context.
class GlRenderer {
public:
    GlRenderer() = default;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // With a GL 3.3 (or ES 3.0) context current: compiles shaders and makes buffers. False with
    // lastError() set when a shader does not build. The context must still be current when the
    // renderer goes, as its GL objects are released then.
    bool Initialize();
    const std::string& lastError() const { return lastError_; }

    // One frame into the bound framebuffer, `widthPx` x `heightPx`: the world, then `screen`
    // over it in pixels. At a `renderScale` other than 1 the world is drawn off screen at that
    // fraction of the frame's size and stretched over it; the screen list stays at full size, so
    // the UI is sharp whatever the world costs.
    void RenderFrame(int widthPx, int heightPx, const ScreenDrawList& screen, float renderScale = 1.f);
    // The size in pixels the world was drawn at in the last frame.
    glm::ivec2 worldSize() const { return worldSize_; }
    // The draw calls the last frame made, for the debug overlay and the benchmarks.
    int drawCalls() const { return drawCalls_; }
    // The CPU time the last frame took to hand its work to the driver, in seconds.
    double frameCpuSeconds() const { return frameCpuSeconds_; }

    // The framebuffer as RGBA, top row first, as image files store it.
    std::vector<uint8_t> ReadPixels(int widthPx, int heightPx) const;
    static bool WritePng(const std::string& path, int widthPx, int heightPx,
                         const std::vector<uint8_t>& rgba);

    // The world's single directional light, as the direction it shines in, and the sky light.
    glm::vec3 lightDirection{-0.321f, -0.766f, 0.557f};
    glm::vec3 lightColor{0.7f};
    glm::vec3 ambientColor{0.45f};

private:
    // The camera's clear; with `toNothing`, the colour to 0, alpha and all.
    void Clear(const Camera* camera, bool toNothing);
    // The meshes of "Water" material after the opaque ones, reading the opaque depth from the
    // world target's depth texture when the world is drawn off screen and the camera asks for it.
    void DrawWater(const Camera& camera, const glm::mat4& viewProjection);

    // Declared first so that it goes last: every pass keeps it, and the resources and the world
    // target forget what they release in it.
    GlState state_;
    GlResources resources_;
    GlQuadBatch batch_;
    GlWorldTarget target_;
    GlSkyPass sky_;
    GlMeshPass meshes_;
    GlUnlitPass unlit_;
    GlWaterPass water_;
    GlParticleBatch particles_;
    GlScreenPass screen_;
    bool initialized_ = false;
    std::string lastError_;
    // The framebuffer bound when the renderer was made, which the frame goes to: the window's is
    // not always 0 (a browser canvas, a test's own target). Read once, as a query of GL state
    // waits for the driver (and in the browser crosses into JavaScript) every time.
    GLuint frameFramebuffer_ = 0;
    // Whether this frame's world is drawn into the world target.
    bool offscreen_ = false;
    glm::ivec2 worldSize_{0};
    int drawCalls_ = 0;
    double frameCpuSeconds_ = 0;
    // The water meshes of this frame, which the mesh pass leaves out.
    std::vector<MeshRenderer*> waterMeshes_;
};

} // namespace Engine
