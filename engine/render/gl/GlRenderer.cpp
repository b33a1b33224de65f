#include "engine/render/gl/GlRenderer.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include <glm/common.hpp>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Transform.h"

namespace Engine {

bool GlRenderer::Initialize() {
    const std::string header = GlProgram::HeaderForCurrentContext();
    state_.Forget();
    // The window's framebuffer, bound now.
    GLint frameFramebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &frameFramebuffer);
    frameFramebuffer_ = static_cast<GLuint>(frameFramebuffer);
    resources_.Initialize(state_);
    batch_.Initialize(state_);
    if (!target_.Initialize(state_, batch_, header, lastError_) ||
        !sky_.Initialize(state_, batch_, resources_.whiteTexture(), header, lastError_) ||
        !meshes_.Initialize(state_, resources_, header, lastError_) ||
        !unlit_.Initialize(state_, batch_, resources_, header, lastError_) ||
        !water_.Initialize(state_, header, lastError_) ||
        !particles_.Initialize(state_, header, lastError_) ||
        !screen_.Initialize(state_, batch_, resources_, header, lastError_))
        return false;
    // No pass masks colour.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    initialized_ = true;
    return true;
}

void GlRenderer::RenderFrame(int widthPx, int heightPx, const ScreenDrawList& screen, float renderScale) {
    if (!initialized_ || widthPx <= 0 || heightPx <= 0) return;
    const auto started = std::chrono::steady_clock::now();
    resources_.ReleaseDead();
    drawCalls_ = 0;
    batch_.BeginFrame();
    const size_t batchDraws = batch_.draws();
    const glm::ivec2 frame{widthPx, heightPx};
    glm::ivec2 world = frame;
    if (std::isfinite(renderScale) && renderScale > 0.f && renderScale != 1.f)
        world = glm::max(glm::ivec2(glm::round(glm::vec2(frame) * renderScale)), glm::ivec2(1));
    Camera* camera = Camera::main();
    // Water that fades by scene depth needs the world in a target whose depth it can sample.
    const bool wantsDepth = camera && camera->depthTextureMode == DepthTextureMode::Depth;
    offscreen_ = (world != frame || wantsDepth) && target_.Prepare(world, frame);
    if (!offscreen_) world = frame;
    worldSize_ = world;
    state_.BindFramebuffer(offscreen_ ? target_.framebuffer() : frameFramebuffer_);
    state_.Viewport(0, 0, world.x, world.y);
    // Only the target's used corner is cleared and drawn; the rest is never shown.
    state_.Enable(GL_SCISSOR_TEST, offscreen_);
    if (offscreen_) state_.Scissor(0, 0, world.x, world.y);

    // A sky that covers everything is drawn under the multisampled world once it is resolved
    // rather than first into it, which would have every pixel of it stored four times over;
    // blending makes the two the same picture.
    RendererRegistry* registry = RendererRegistry::Current();
    const bool skyUnder = camera && registry && offscreen_ && target_.multisampling() && sky_.opaque() &&
                          (camera->clearFlags == CameraClearFlags::SolidColor ||
                           camera->clearFlags == CameraClearFlags::Skybox);
    Clear(camera, skyUnder);
    if (!skyUnder) sky_.Draw(world.x, world.y);
    if (camera && registry) {
        const RendererRegistry::Drawables& drawables = registry->InSceneOrder();
        const glm::mat4 view = camera->ViewMatrix();
        const glm::mat4 viewProjection = camera->ProjectionMatrix() * view;
        // Opaque meshes, then the lines (so see-through water still tints what lies under it),
        // the water, then see-through meshes, sprites and particles over them.
        meshes_.Prepare(*camera, drawables.meshes, waterMeshes_);
        meshes_.DrawOpaque(*camera, viewProjection, world, lightDirection, lightColor, ambientColor);
        if (!drawables.lines.empty()) unlit_.DrawLines(*camera, viewProjection, drawables.lines);
        if (offscreen_) {
            target_.Resolve();
            state_.BindFramebuffer(target_.framebuffer());
        }
        if (skyUnder) sky_.Draw(world.x, world.y, true);
        if (!waterMeshes_.empty()) DrawWater(*camera, viewProjection);
        meshes_.DrawTransparent();
        drawCalls_ += meshes_.draws();
        unlit_.DrawSprites(*camera, viewProjection, drawables.sprites);
        // Particles go after every sprite, one draw per material.
        drawCalls_ += particles_.Draw(drawables.particles, view, viewProjection);
    }
    batch_.Flush();
    if (offscreen_) {
        target_.Resolve();
        state_.Enable(GL_SCISSOR_TEST, false);
        state_.BindFramebuffer(frameFramebuffer_);
        state_.Viewport(0, 0, widthPx, heightPx);
        target_.Present(widthPx, heightPx);
    }
    screen_.Draw(screen, widthPx, heightPx);
    drawCalls_ += static_cast<int>(batch_.draws() - batchDraws);
    frameCpuSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

void GlRenderer::Clear(const Camera* camera, bool toNothing) {
    state_.DepthMask(true);
    const CameraClearFlags flags = camera ? camera->clearFlags : CameraClearFlags::SolidColor;
    const glm::vec4 background = toNothing ? glm::vec4(0)
                                 : camera  ? camera->backgroundColor
                                           : glm::vec4(0, 0, 0, 1);
    glClearColor(background.r, background.g, background.b, background.a);
    switch (flags) {
    case CameraClearFlags::Skybox:
    case CameraClearFlags::SolidColor: glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); break;
    case CameraClearFlags::Depth: glClear(GL_DEPTH_BUFFER_BIT); break;
    case CameraClearFlags::Nothing: break;
    }
}

void GlRenderer::DrawWater(const Camera& camera, const glm::mat4& viewProjection) {
    const bool withDepth =
        offscreen_ && target_.waterFramebuffer() && camera.depthTextureMode == DepthTextureMode::Depth;
    // Viewport and scissor belong to the context, so the water lands in the same corner. The
    // opaque depth is read from the texture, which the world target's resolve has filled.
    if (withDepth) state_.BindFramebuffer(target_.waterFramebuffer());
    water_.Begin(camera, viewProjection, lightDirection, lightColor, Time::time(),
                 withDepth ? target_.depthTexture() : 0);
    for (const MeshRenderer* r : waterMeshes_) {
        const GlResources::MeshBuffers& buffers = resources_.Buffers(*r->sharedMesh());
        if (buffers.indexCount == 0) continue;
        water_.Draw(buffers.vao, buffers.indexCount, r->transform().localToWorldMatrix(),
                    *r->sharedMaterial());
        ++drawCalls_;
    }
    water_.End();
    // Back to the opaque depth for the sprites and particles; the water never wrote any.
    if (withDepth) state_.BindFramebuffer(target_.framebuffer());
}

// Reads from whichever framebuffer is bound for reading, so it has to be called while that still
// holds the frame. The result is RGBA with the top row first, the order WritePng passes on.
std::vector<uint8_t> GlRenderer::ReadPixels(int widthPx, int heightPx) const {
    const auto row = static_cast<size_t>(widthPx) * 4;
    std::vector<uint8_t> bottomUp(row * static_cast<size_t>(heightPx));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, widthPx, heightPx, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<uint8_t> topDown(bottomUp.size());
    // GL returns the bottom row first, so row y of the result is taken from row heightPx - 1 - y.
    for (int y = 0; y < heightPx; ++y)
        std::copy_n(bottomUp.data() + static_cast<size_t>(heightPx - 1 - y) * row, row,
                    topDown.data() + static_cast<size_t>(y) * row);
    return topDown;
}

bool GlRenderer::WritePng(const std::string& path, int widthPx, int heightPx,
                          const std::vector<uint8_t>& rgba) {
    if (widthPx <= 0 || heightPx <= 0 ||
        rgba.size() < static_cast<size_t>(widthPx) * static_cast<size_t>(heightPx) * 4)
        return false;
    // Encoded in memory and written here, so a write or close that fails (a full disk, /dev/full)
    // is seen: the encoder's own file writing does not check its close.
    std::vector<unsigned char> png;
    const auto append = [](void* out, void* data, int size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        static_cast<std::vector<unsigned char>*>(out)->insert(
            static_cast<std::vector<unsigned char>*>(out)->end(), bytes, bytes + size);
    };
    if (!stbi_write_png_to_func(append, &png, widthPx, heightPx, 4, rgba.data(), widthPx * 4)) return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    return std::fclose(file) == 0 && written;
}

} // namespace Engine
