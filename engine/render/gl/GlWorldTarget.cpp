#include "engine/render/gl/GlWorldTarget.h"

#include <algorithm>

#include <glm/common.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/gl/GlUnlitShader.h"

namespace Engine {
namespace {

// Samples a pixel of the off-screen world takes: enough for the pier's and the coins' edges to
// read smooth, few enough for a phone's GPU.
constexpr int kWorldSamples = 4;

// The target's used corner onto the frame. Sampling stays inside it as clamping to the edge would
// for a texture of just that size: the rest of the target holds an older, larger world.
constexpr const char* kPresentFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform vec4 uUvBounds;
out vec4 fragColor;
void main() {
    fragColor = vColor * texture(uTexture, clamp(vUv, uUvBounds.xy, uUvBounds.zw));
}
)";

} // namespace

GlWorldTarget::~GlWorldTarget() {
    if (state_) Release();
}

bool GlWorldTarget::Initialize(GlState& state, GlQuadBatch& batch, const std::string& header,
                               std::string& error) {
    state_ = &state;
    batch_ = &batch;
    if (!present_.Build(header, kUnlitVertex, kPresentFragment, kUnlitAttributes, error)) return false;
    mvp_ = present_.Uniform("uMvp");
    uvBounds_ = present_.Uniform("uUvBounds");
    present_.Use(state);
    glUniform1i(present_.Uniform("uTexture"), 0);
    return true;
}

bool GlWorldTarget::Prepare(glm::ivec2 size, glm::ivec2 frame) {
    const bool sameFrame = framebuffer_ && frame_ == frame;
    resolved_ = false;
    if (sameFrame && size.x <= capacity_.x && size.y <= capacity_.y) {
        size_ = size;
        return true;
    }
    const glm::ivec2 capacity = sameFrame ? glm::max(size, capacity_) : size;
    Release();
    // A colour texture and a depth texture of formats GL ES 3.0 renders to, drawn onto the frame
    // as a quad rather than blitted: a blit cannot write to a multisampled window.
    glGenTextures(1, &color_);
    glBindTexture(GL_TEXTURE_2D, color_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, capacity.x, capacity.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenTextures(1, &depth_);
    glBindTexture(GL_TEXTURE_2D, depth_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, capacity.x, capacity.y, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    // GL ES filters no depth texture, and the water reads it texel for texel.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);

    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth_, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        glGenFramebuffers(1, &waterFramebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, waterFramebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            glDeleteFramebuffers(1, &waterFramebuffer_);
            waterFramebuffer_ = 0;
        }
    }
    if (complete) PrepareMultisampled(capacity);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    // Made outside the mirror of the state.
    state_->Forget();
    if (!complete) {
        Release();
        return false;
    }
    size_ = size;
    capacity_ = capacity;
    frame_ = frame;
    return true;
}

void GlWorldTarget::PrepareMultisampled(glm::ivec2 capacity) {
    GLint most = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    const int samples = std::min(kWorldSamples, static_cast<int>(most));
    if (samples < 2) return;
    glGenRenderbuffers(1, &msaaColor_);
    glBindRenderbuffer(GL_RENDERBUFFER, msaaColor_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, capacity.x, capacity.y);
    glGenRenderbuffers(1, &msaaDepth_);
    glBindRenderbuffer(GL_RENDERBUFFER, msaaDepth_);
    // The depth texture's format, as a resolving blit of depth asks both sides to match.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, capacity.x, capacity.y);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &msaaFramebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, msaaFramebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msaaDepth_);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete && waterFramebuffer_) {
        glGenFramebuffers(1, &msaaWaterFramebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, msaaWaterFramebuffer_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor_);
        complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    if (!complete) {
        if (msaaWaterFramebuffer_) glDeleteFramebuffers(1, &msaaWaterFramebuffer_);
        glDeleteFramebuffers(1, &msaaFramebuffer_);
        glDeleteRenderbuffers(1, &msaaDepth_);
        glDeleteRenderbuffers(1, &msaaColor_);
        msaaWaterFramebuffer_ = msaaFramebuffer_ = msaaDepth_ = msaaColor_ = 0;
    }
}

void GlWorldTarget::Resolve() {
    if (!multisampling()) return;
    state_->BindFramebuffers(msaaFramebuffer_, framebuffer_);
    // A multisampled source is resolved only into a rectangle of its own size and place.
    glBlitFramebuffer(0, 0, size_.x, size_.y, 0, 0, size_.x, size_.y,
                      GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    resolved_ = true;
}

void GlWorldTarget::Release() {
    if (msaaWaterFramebuffer_) glDeleteFramebuffers(1, &msaaWaterFramebuffer_);
    if (msaaFramebuffer_) glDeleteFramebuffers(1, &msaaFramebuffer_);
    if (msaaDepth_) glDeleteRenderbuffers(1, &msaaDepth_);
    if (msaaColor_) glDeleteRenderbuffers(1, &msaaColor_);
    if (waterFramebuffer_) glDeleteFramebuffers(1, &waterFramebuffer_);
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (depth_) glDeleteTextures(1, &depth_);
    if (color_) glDeleteTextures(1, &color_);
    msaaWaterFramebuffer_ = msaaFramebuffer_ = msaaDepth_ = msaaColor_ = 0;
    waterFramebuffer_ = framebuffer_ = depth_ = color_ = 0;
    size_ = capacity_ = frame_ = glm::ivec2(0);
    state_->Forget();
}

void GlWorldTarget::Present(int widthPx, int heightPx) {
    // The target's pixels replace the frame's, alpha and all, as a full-size world would have.
    GlState& state = *state_;
    state.Enable(GL_BLEND, false);
    state.Enable(GL_DEPTH_TEST, false);
    state.Enable(GL_CULL_FACE, false);
    present_.Use(state);
    const auto w = static_cast<float>(widthPx), h = static_cast<float>(heightPx);
    present_.Set(mvp_, glm::ortho(0.f, w, 0.f, h, -1.f, 1.f));
    const glm::vec2 texels(capacity_), used = glm::vec2(size_) / texels, half = 0.5f / texels;
    present_.Set(uvBounds_, glm::vec4(half.x, half.y, used.x - half.x, used.y - half.y));
    const glm::vec4 white(1);
    GlQuadBatch& batch = *batch_;
    batch.SetTexture(color_);
    batch.AddQuad(
        GlQuadBatch::At(glm::vec2(0, 0), {0, 0}, white), GlQuadBatch::At(glm::vec2(w, 0), {used.x, 0}, white),
        GlQuadBatch::At(glm::vec2(w, h), used, white), GlQuadBatch::At(glm::vec2(0, h), {0, used.y}, white));
    batch.Flush();
}

} // namespace Engine
