#pragma once
#include <string>

#include "engine/render/gl/GlApi.h"
#include "engine/render/gl/GlProgram.h"
#include "engine/render/gl/GlQuadBatch.h"
#include "engine/render/gl/GlState.h"
#include <glm/vec2.hpp>

namespace Engine {

// The off-screen picture the world is drawn into at a render scale other than 1, or when the water
// reads the scene's depth, then resolved and stretched over the frame. It is made at the largest
// world size asked for at one frame size, and the world is drawn into its lower-left corner: the
// resolution governor moves the scale a step at a time, and re-making the target at every step
// would cost the driver a new texture and depth buffer each frame.
//
// Where the driver multisamples, the world is drawn into colour and depth renderbuffers of four
// samples and resolved into the target's textures before the water reads the depth and before the
// picture is stretched, so edges come out smooth at any render scale; elsewhere it is drawn into
// the textures directly.
class GlWorldTarget {
public:
    GlWorldTarget() = default;
    // The context must still be current, as GL objects are released here.
    ~GlWorldTarget();
    GlWorldTarget(const GlWorldTarget&) = delete;
    GlWorldTarget& operator=(const GlWorldTarget&) = delete;

    // Needs a current context; false with `error` set when the shader does not build. Binds
    // through `state` and draws through `batch`, which must outlive this.
    bool Initialize(GlState& state, GlQuadBatch& batch, const std::string& header, std::string& error);

    // The target holding `size` for a frame of `frame`; made again only to grow at one frame size,
    // or when the frame size changes. False (and nothing kept) when the driver cannot complete it,
    // and the world is then drawn at full size.
    bool Prepare(glm::ivec2 size, glm::ivec2 frame);
    void Release();

    // Whether the world is drawn multisampled now: the target is, and not resolved yet this frame.
    bool multisampling() const { return msaaFramebuffer_ && !resolved_; }
    // The framebuffer the world is drawn into: the multisampled one until it is resolved.
    GLuint framebuffer() const { return multisampling() ? msaaFramebuffer_ : framebuffer_; }
    // The world's colour with no depth, for the water: drawing into `framebuffer()` while sampling
    // its depth is a feedback loop. 0 where the driver cannot complete it, and the water then has
    // no band.
    GLuint waterFramebuffer() const { return multisampling() ? msaaWaterFramebuffer_ : waterFramebuffer_; }
    // The opaque depth as a texture, once resolved.
    GLuint depthTexture() const { return depth_; }
    // Resolves the multisampled world's colour and depth into the target's textures, where what is
    // drawn after goes, one sample a pixel: what has edges to smooth (the sky's horizon, the
    // opaque meshes, the rope) is drawn by then, and what comes after (the water, which hides
    // itself behind the opaque depth a pixel at a time anyway, and the soft particles) would
    // only pay four times over for its blending. Nothing once resolved this frame. Leaves the
    // target's framebuffers bound: the caller binds the one it draws into next.
    void Resolve();
    // The used corner stretched over the whole frame bound now, `widthPx` x `heightPx`.
    void Present(int widthPx, int heightPx);

private:
    // Adds the multisampled framebuffers to a complete target; leaves none when the driver cannot
    // complete them.
    void PrepareMultisampled(glm::ivec2 capacity);

    GlState* state_ = nullptr;
    GlQuadBatch* batch_ = nullptr;
    GlProgram present_;
    GLint mvp_ = -1, uvBounds_ = -1;

    GLuint framebuffer_ = 0;
    GLuint color_ = 0;
    // A texture, so the water can read the opaque depth where it lies without a copy.
    GLuint depth_ = 0;
    GLuint waterFramebuffer_ = 0;
    GLuint msaaFramebuffer_ = 0;
    GLuint msaaColor_ = 0;
    GLuint msaaDepth_ = 0;
    // The multisampled colour and no depth, for the water as `waterFramebuffer_` is.
    GLuint msaaWaterFramebuffer_ = 0;
    // Whether this frame's world is resolved already.
    bool resolved_ = false;
    // The corner the world is drawn into this frame, in pixels.
    glm::ivec2 size_{0};
    // The pixels made, and the frame size they were made for.
    glm::ivec2 capacity_{0};
    glm::ivec2 frame_{0};
};

} // namespace Engine
