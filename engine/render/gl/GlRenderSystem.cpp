/*
 * Rebuilds the screen list at the current size, then hands it to the renderer with the render
 * scale, so the list is complete before drawing starts.
 */
#include "engine/render/gl/GlRenderSystem.h"

#include "engine/core/Screen.h"
#include "engine/render/gl/GlRenderer.h"

namespace Engine {

void GlRenderSystem::Render() {
    if (!renderer_) return;
    const int width = Screen::width(), height = Screen::height();
    screenList_.Clear();
    if (screen_) screen_(screenList_, width, height);
    const RenderSettings* settings = settings_.Get();
    renderer_->RenderFrame(width, height, screenList_, settings ? settings->renderScale() : 1.f);
}

} // namespace Engine
