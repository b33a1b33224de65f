#pragma once
#include <string>

#include "engine/render/gl/GlApi.h"
#include "engine/render/gl/GlProgram.h"
#include "engine/render/gl/GlState.h"
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace Engine {

class Camera;
class Material;

// The "Water" shader: a surface rippled by time-driven waves in the fragment stage, shallow to
// deep by how much water lies between it and what is under it, tinted toward the horizon where it
// is seen edge-on, and a lighter band where an object cuts it. The band and the depth come from
// the scene's opaque depth, read from the world target's depth texture while the water draws into
// a framebuffer that shares the target's colour but has no depth of its own: sampling the depth
// attached to the framebuffer being drawn is a feedback loop that WebGL2 refuses. With no depth
// buffer to test against, the shader hides the water behind opaque things itself.
//
// Material properties it reads (colours rgba, alpha the opacity or the strength of the tint):
// "_ShallowColor", "_DeepColor", "_EdgeColor", "_HorizonColor"; floats "_WaveSpeed", "_WaveScale"
// (ripples per world unit), "_WaveStrength" (how far they tilt the surface), "_EdgeWidth" (world
// units of water depth the band fades over) and "_DepthDistance" (the depth at which the water is
// fully its deep colour).
class GlWaterPass {
public:
    GlWaterPass() = default;
    GlWaterPass(const GlWaterPass&) = delete;
    GlWaterPass& operator=(const GlWaterPass&) = delete;

    static constexpr const char* kShader = "Water";
    static bool IsWater(const Material* material);

    // Needs a current context; false with `error` set when the shader does not build. Binds
    // through `state`, which must outlive the pass.
    bool Initialize(GlState& state, const std::string& header, std::string& error);

    // Sets up the program for this frame's water; `time` drives the waves. With `sceneDepth`, the
    // opaque depth as a texture whose texels match the pixels drawn, the water must go to a target
    // without that texture attached, and tests depth against it in the shader; with 0 it tests
    // against the bound depth buffer and has no band.
    void Begin(const Camera& camera, const glm::mat4& viewProjection, const glm::vec3& lightDirection,
               const glm::vec3& lightColor, float time, GLuint sceneDepth);
    // One water mesh, its buffers as the renderer uploaded them.
    void Draw(GLuint vao, GLsizei indexCount, const glm::mat4& model, const Material& material);
    // Unbinds the scene's depth.
    void End();

private:
    GlState* state_ = nullptr;
    GlProgram program_;
    struct Uniforms {
        GLint model = -1, viewProjection = -1, depth = -1, clip = -1, orthographic = -1, hasDepth = -1,
              eye = -1, toLight = -1, lightColor = -1, time = -1, shallow = -1, deep = -1, edge = -1,
              horizon = -1, waveSpeed = -1, waveScale = -1, waveStrength = -1, edgeWidth = -1,
              depthDistance = -1;
    } u_;
};

} // namespace Engine
