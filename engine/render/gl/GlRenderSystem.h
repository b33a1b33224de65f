#pragma once
#include <utility>

#include "engine/core/Ref.h"
#include "engine/core/System.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/ScreenDrawList.h"

namespace Engine {

class GlRenderer;

// Draws the frame once the frame's logic has run: the world, then the screen draw list that
// `screen` fills (the UI) over it. The window owns the renderer (it lives and dies with the GL
// context) and presents what was drawn; without a renderer attached nothing is drawn. The world
// is drawn at the render scale of `settings` (read each frame, as a governor may change it), at
// full size without one.
class GlRenderSystem final : public System {
public:
    explicit GlRenderSystem(GlRenderer* renderer = nullptr, ScreenDrawList::Builder screen = {},
                            RenderSettings* settings = nullptr)
        : renderer_(renderer), screen_(std::move(screen)), settings_(settings) {}
    const char* name() const override { return "GlRender"; }

    void Attach(GlRenderer* renderer) { renderer_ = renderer; }
    GlRenderer* renderer() const { return renderer_; }

    // One frame at the current Screen size.
    void Render() override;

private:
    GlRenderer* renderer_;
    ScreenDrawList::Builder screen_;
    Ref<RenderSettings> settings_;
    // Kept from frame to frame so a steady screen reuses its storage.
    ScreenDrawList screenList_;
};

} // namespace Engine
