#pragma once
#include <array>

#include "engine/render/gl/GlApi.h"
#include <glm/vec4.hpp>

namespace Engine {

// The GL state the renderer's passes switch, mirrored on the CPU so that asking for what is
// already in place makes no call. In the browser every GL call crosses from the wasm into
// JavaScript and WebGL checks it there, so a frame costs about as much per call as per draw; a
// frame that sets only what changes makes a fraction of the calls. What the mirror does not know
// (after Forget) is set with a call the next time it is asked for.
class GlState {
public:
    // The texture units the passes bind: the quad batch's slots, the water's depth on unit 1.
    static constexpr int kTextureUnits = 8;

    // Nothing known: every next request makes its call. At the start of each frame, as whatever
    // ran between frames (the window, a test reading pixels) may have changed it, and after GL
    // objects are deleted or made outside the mirror (GL unbinds a deleted object, and may hand
    // its name out again).
    void Forget();

    void UseProgram(GLuint program);
    // The element buffer is part of the vertex array: bind the array before its index buffer.
    void BindVertexArray(GLuint vertexArray);
    void BindArrayBuffer(GLuint buffer);
    // Binds `texture` to unit `unit`, switching the active unit only when it has to.
    void BindTexture(int unit, GLuint texture);
    // Draw and read framebuffer alike.
    void BindFramebuffer(GLuint framebuffer);
    // Read and draw framebuffer apart, as a resolving blit needs them.
    void BindFramebuffers(GLuint read, GLuint draw);
    // GL_BLEND, GL_CULL_FACE, GL_DEPTH_TEST or GL_SCISSOR_TEST.
    void Enable(GLenum capability, bool on);
    void DepthMask(bool write);
    void DepthFunc(GLenum function);
    void CullFace(GLenum face);
    void FrontFace(GLenum winding);
    void BlendFunc(GLenum sourceColor, GLenum destinationColor, GLenum sourceAlpha, GLenum destinationAlpha);
    void Viewport(int x, int y, int width, int height);
    void Scissor(int x, int y, int width, int height);

private:
    // The capabilities above, in this order.
    static int CapabilityIndex(GLenum capability);

    // Each mirror holds either what was set or, after Forget, kUnknown.
    static constexpr GLuint kUnknown = ~0u;
    GLuint program_ = kUnknown;
    GLuint vertexArray_ = kUnknown;
    GLuint arrayBuffer_ = kUnknown;
    GLuint activeUnit_ = kUnknown;
    std::array<GLuint, kTextureUnits> textures_{};
    GLuint readFramebuffer_ = kUnknown;
    GLuint drawFramebuffer_ = kUnknown;
    // -1 unknown, else 0 off and 1 on.
    std::array<int, 4> enabled_{};
    int depthMask_ = -1;
    GLenum depthFunction_ = kUnknown;
    GLenum cullFace_ = kUnknown;
    GLenum frontFace_ = kUnknown;
    std::array<GLenum, 4> blend_{};
    glm::ivec4 viewport_{-1};
    glm::ivec4 scissor_{-1};
};

} // namespace Engine
