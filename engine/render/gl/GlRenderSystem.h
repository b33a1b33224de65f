#pragma once
#include "engine/core/System.h"

namespace Engine {

class GlRenderer;

// Draws the frame once the frame's logic has run. The window owns the renderer (it lives and dies
// with the GL context) and presents what was drawn; without a renderer attached nothing is drawn.
class GlRenderSystem final : public System {
public:
    explicit GlRenderSystem(GlRenderer* renderer = nullptr) : renderer_(renderer) {}
    const char* Name() const override { return "GlRender"; }

    void Attach(GlRenderer* renderer) { renderer_ = renderer; }
    GlRenderer* renderer() const { return renderer_; }

    // One frame at the current Screen size.
    void Render() override;

private:
    GlRenderer* renderer_;
};

} // namespace Engine
