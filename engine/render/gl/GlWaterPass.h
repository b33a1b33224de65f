#pragma once
#include <string>

#include "engine/render/gl/GlApi.h"
#include "engine/render/gl/GlProgram.h"
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace Engine {

class Camera;
class Material;

// The "Water" shader: a surface rippled by time-driven waves in the fragment stage, shallow to
// deep by how much water lies between it and what is under it, tinted toward the horizon where it
// is seen edge-on, and a lighter band where an object cuts it. The band and the depth come from
// the scene's opaque depth, which the pass copies into a texture of its own: sampling the depth
// buffer being drawn into is a feedback loop that WebGL2 refuses. The copy is a depth blit between
// two GL_DEPTH_COMPONENT24 attachments, which desktop GL 3.3 and GL ES 3.0 both do.
//
// Material properties it reads (colours rgba, alpha the opacity or the strength of the tint):
// "_ShallowColor", "_DeepColor", "_EdgeColor", "_HorizonColor"; floats "_WaveSpeed", "_WaveScale"
// (ripples per world unit), "_WaveStrength" (how far they tilt the surface), "_EdgeWidth" (world
// units of water depth the band fades over) and "_DepthDistance" (the depth at which the water is
// fully its deep colour).
class GlWaterPass {
public:
    GlWaterPass() = default;
    ~GlWaterPass();
    GlWaterPass(const GlWaterPass&) = delete;
    GlWaterPass& operator=(const GlWaterPass&) = delete;

    static constexpr const char* kShader = "Water";
    static bool IsWater(const Material* material);

    // Needs a current context; false with `error` set when the shader does not build.
    bool Initialize(const std::string& header, std::string& error);

    // Copies the depth of `framebuffer`, `size` pixels, for the water drawn next; false (and the
    // water drawn without its edge band) when the driver cannot. Leaves `framebuffer` bound.
    bool CaptureDepth(GLuint framebuffer, glm::ivec2 size);
    // The depth captured this frame no longer applies.
    void ForgetDepth() { hasDepth_ = false; }

    // Sets up the program for this frame's water; `time` drives the waves.
    void Begin(const Camera& camera, const glm::mat4& viewProjection, const glm::vec3& lightDirection,
               const glm::vec3& lightColor, float time);
    // One water mesh, its buffers as the renderer uploaded them.
    void Draw(GLuint vao, GLsizei indexCount, const glm::mat4& model, const Material& material);
    // Back to the depth state the renderer keeps.
    void End();

private:
    void ReleaseDepth();

    GlProgram program_;
    struct Uniforms {
        GLint model = -1, viewProjection = -1, depth = -1, clip = -1, orthographic = -1, hasDepth = -1,
              eye = -1, toLight = -1, lightColor = -1, time = -1, shallow = -1, deep = -1, edge = -1,
              horizon = -1, waveSpeed = -1, waveScale = -1, waveStrength = -1, edgeWidth = -1,
              depthDistance = -1;
    } u_;
    GLuint depthFramebuffer_ = 0;
    GLuint depthTexture_ = 0;
    glm::ivec2 depthSize_{0};
    bool hasDepth_ = false;
    // Whether the first copy was checked, and whether it failed: the source's format does not
    // change from frame to frame.
    bool blitChecked_ = false;
    bool blitFails_ = false;
};

} // namespace Engine
