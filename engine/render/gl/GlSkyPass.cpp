/*
 * Draws the sky as one quad that fills whatever viewport is in place, since Draw sets none itself.
 * The current background is looked up on each call, so the answer of opaque and the colours of
 * Draw follow it from frame to frame. Initialize has to succeed first: Draw uses the state, the
 * batch and the program without checking them.
 */
#include "engine/render/gl/GlSkyPass.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/GradientBackground.h"
#include "engine/render/gl/GlUnlitShader.h"

namespace Engine {

bool GlSkyPass::Initialize(GlState& state, GlQuadBatch& batch, GLuint white, const std::string& header,
                           std::string& error) {
    state_ = &state;
    batch_ = &batch;
    white_ = white;
    if (!program_.Build(header, kUnlitVertex, kUnlitFragment, kUnlitAttributes, error)) return false;
    mvp_ = program_.Uniform("uMvp");
    program_.Use(state);
    glUniform1i(program_.Uniform("uTexture"), 0);
    return true;
}

bool GlSkyPass::opaque() const {
    const GradientBackground* background = GradientBackground::Current();
    // The quad blends between the two colours, so it has no see-through pixel when both ends have
    // full alpha.
    return background && background->bottomColor().a >= 1.f && background->topColor().a >= 1.f;
}

void GlSkyPass::Draw(int widthPx, int heightPx, bool under) {
    const GradientBackground* background = GradientBackground::Current();
    if (!background) return;
    // With the depth test off nothing writes depth, whatever the mask says.
    GlState& state = *state_;
    state.Enable(GL_DEPTH_TEST, false);
    state.Enable(GL_CULL_FACE, false);
    state.Enable(GL_BLEND, true);
    // With alpha 0.25 already in a pixel, the sky adds 0.75 of its colour and what is there stays
    // whole.
    if (under)
        state.BlendFunc(GL_ONE_MINUS_DST_ALPHA, GL_ONE, GL_ONE_MINUS_DST_ALPHA, GL_ONE);
    else
        state.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    program_.Use(state);
    const auto w = static_cast<float>(widthPx), h = static_cast<float>(heightPx);
    program_.Set(mvp_, glm::ortho(0.f, w, 0.f, h, -1.f, 1.f));
    const glm::vec4 bottom = background->bottomColor(), top = background->topColor();
    GlQuadBatch& batch = *batch_;
    batch.SetTexture(white_);
    batch.AddQuad(
        GlQuadBatch::At(glm::vec2(0, 0), {0, 0}, bottom), GlQuadBatch::At(glm::vec2(w, 0), {1, 0}, bottom),
        GlQuadBatch::At(glm::vec2(w, h), {1, 1}, top), GlQuadBatch::At(glm::vec2(0, h), {0, 1}, top));
    batch.Flush();
}

} // namespace Engine
