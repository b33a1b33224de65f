#pragma once
#include <string>

#include "engine/render/gl/GlApi.h"
#include "engine/render/gl/GlProgram.h"
#include "engine/render/gl/GlQuadBatch.h"
#include "engine/render/gl/GlState.h"

namespace Engine {

// The enabled GradientBackground over the whole world, before anything else, so the world is
// drawn over its sky. A two-colour vertical blend is what a quad's corner colours interpolate to,
// so the plain tinted pipeline draws it, with a program of its own whose matrix stays put while
// the lines and sprites set theirs every frame.
class GlSkyPass {
public:
    GlSkyPass() = default;
    GlSkyPass(const GlSkyPass&) = delete;
    GlSkyPass& operator=(const GlSkyPass&) = delete;

    // Needs a current context; false with `error` set when the shader does not build. Binds
    // through `state` and draws through `batch`, which must outlive this; `white` is the texture
    // it tints.
    bool Initialize(GlState& state, GlQuadBatch& batch, GLuint white, const std::string& header,
                    std::string& error);
    // Whether there is a sky, and one that covers all behind it.
    bool opaque() const;
    // The sky over `widthPx` x `heightPx` pixels; nothing without a GradientBackground. With
    // `under`, it goes under what is drawn already, as if drawn first: what was drawn over a
    // picture cleared to nothing (colour and alpha 0) holds its colours weighted by its alpha, as
    // blending over the sky would have, and the sky fills in the share the alpha leaves.
    void Draw(int widthPx, int heightPx, bool under = false);

private:
    GlState* state_ = nullptr;
    GlQuadBatch* batch_ = nullptr;
    GLuint white_ = 0;
    GlProgram program_;
    GLint mvp_ = -1;
};

} // namespace Engine
