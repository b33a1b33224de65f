/*
 * Filters GL calls through a CPU copy of the state: each setter compares the request with its
 * copy, returns if they match, and otherwise makes the call and stores the new value. The copies
 * are right only while state changes go through here or are followed by Forget. A direct GL call
 * in between would leave a stale copy, and a later request that matches it would be skipped.
 */
#include "engine/render/gl/GlState.h"

namespace Engine {

void GlState::Forget() {
    program_ = vertexArray_ = arrayBuffer_ = activeUnit_ = kUnknown;
    textures_.fill(kUnknown);
    readFramebuffer_ = drawFramebuffer_ = kUnknown;
    enabled_.fill(-1);
    depthMask_ = -1;
    depthFunction_ = cullFace_ = frontFace_ = kUnknown;
    blend_.fill(kUnknown);
    viewport_ = scissor_ = glm::ivec4(-1);
}

void GlState::UseProgram(GLuint program) {
    if (program == program_) return;
    glUseProgram(program);
    program_ = program;
}

void GlState::BindVertexArray(GLuint vertexArray) {
    if (vertexArray == vertexArray_) return;
    glBindVertexArray(vertexArray);
    vertexArray_ = vertexArray;
}

void GlState::BindArrayBuffer(GLuint buffer) {
    if (buffer == arrayBuffer_) return;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    arrayBuffer_ = buffer;
}

void GlState::BindTexture(int unit, GLuint texture) {
    const auto u = static_cast<size_t>(unit);
    // An early return leaves the active unit as it was, so callers can't count on `unit` being
    // active afterwards. A unit beyond the array is still bound, but not remembered, so it makes
    // its call every time.
    if (u < textures_.size() && textures_[u] == texture) return;
    if (activeUnit_ != static_cast<GLuint>(unit)) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        activeUnit_ = static_cast<GLuint>(unit);
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    if (u < textures_.size()) textures_[u] = texture;
}

void GlState::BindFramebuffer(GLuint framebuffer) {
    // Both halves must match: after BindFramebuffers has set them apart, one matching half is not
    // enough to skip the call.
    if (framebuffer == readFramebuffer_ && framebuffer == drawFramebuffer_) return;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    readFramebuffer_ = drawFramebuffer_ = framebuffer;
}

void GlState::BindFramebuffers(GLuint read, GLuint draw) {
    if (read != readFramebuffer_) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
        readFramebuffer_ = read;
    }
    if (draw != drawFramebuffer_) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, draw);
        drawFramebuffer_ = draw;
    }
}

int GlState::CapabilityIndex(GLenum capability) {
    switch (capability) {
    case GL_BLEND: return 0;
    case GL_CULL_FACE: return 1;
    case GL_DEPTH_TEST: return 2;
    // A further capability needs its own case and a longer `enabled_`, or it would share the
    // scissor test's entry and one would hide changes to the other.
    default: return 3; // GL_SCISSOR_TEST
    }
}

void GlState::Enable(GLenum capability, bool on) {
    int& known = enabled_[static_cast<size_t>(CapabilityIndex(capability))];
    if (known == static_cast<int>(on)) return;
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
    known = static_cast<int>(on);
}

void GlState::DepthMask(bool write) {
    if (depthMask_ == static_cast<int>(write)) return;
    glDepthMask(write ? GL_TRUE : GL_FALSE);
    depthMask_ = static_cast<int>(write);
}

void GlState::DepthFunc(GLenum function) {
    if (function == depthFunction_) return;
    glDepthFunc(function);
    depthFunction_ = function;
}

void GlState::CullFace(GLenum face) {
    if (face == cullFace_) return;
    glCullFace(face);
    cullFace_ = face;
}

void GlState::FrontFace(GLenum winding) {
    if (winding == frontFace_) return;
    glFrontFace(winding);
    frontFace_ = winding;
}

void GlState::BlendFunc(GLenum sourceColor, GLenum destinationColor, GLenum sourceAlpha,
                        GLenum destinationAlpha) {
    // One GL call sets all four factors, so they are compared and stored as a set.
    const std::array<GLenum, 4> blend = {sourceColor, destinationColor, sourceAlpha, destinationAlpha};
    if (blend == blend_) return;
    glBlendFuncSeparate(sourceColor, destinationColor, sourceAlpha, destinationAlpha);
    blend_ = blend;
}

void GlState::Viewport(int x, int y, int width, int height) {
    const glm::ivec4 viewport(x, y, width, height);
    if (viewport == viewport_) return;
    glViewport(x, y, width, height);
    viewport_ = viewport;
}

void GlState::Scissor(int x, int y, int width, int height) {
    // This is the rectangle alone; it clips nothing until GL_SCISSOR_TEST is switched on through
    // Enable.
    const glm::ivec4 scissor(x, y, width, height);
    if (scissor == scissor_) return;
    glScissor(x, y, width, height);
    scissor_ = scissor;
}

} // namespace Engine
