/*
 * Starts a GL renderer for a window, joins it to a runtime's frame loop and saves its picture as
 * PNG. Create comes first and hands out an object only once its renderer has initialized. Attach
 * then gives the runtime a render system that holds a plain pointer to that renderer, so ownership
 * stays here. WriteScreenshot reads back through the same renderer.
 */
#include "engine/runtime/WindowRenderer.h"

#include <cstdio>
#include <utility>

#include "engine/files/AssetDatabase.h"
#include "engine/platform/Window.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/gl/GlRenderSystem.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/runtime/Runtime.h"
#include "engine/ui/DebugOverlay.h"

namespace Engine {

WindowRenderer::WindowRenderer(const Window& window)
    : window_(window), renderer_(std::make_unique<GlRenderer>()) {}

// Defined here because the header only declares GlRenderer, and unique_ptr needs the full type to
// delete it.
WindowRenderer::~WindowRenderer() = default;

std::unique_ptr<WindowRenderer> WindowRenderer::Create(const Window& window, std::string& error) {
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<WindowRenderer> result(new WindowRenderer(window));
    if (!result->renderer_->Initialize()) {
        // The text is copied out before the return frees the renderer that holds it.
        error = "the renderer cannot start: " + result->renderer_->lastError();
        return nullptr;
    }
    return result;
}

void WindowRenderer::Attach(Runtime& runtime, ScreenDrawList::Builder screen) {
    // The settings are the shared asset the game's resolution governor changes.
    RenderSettings* settings = runtime.Assets().Exists(RenderSettings::kPath)
                                   ? runtime.Assets().Load<RenderSettings>(RenderSettings::kPath)
                                   : nullptr;
    // The renderer's own cost joins the debug readouts, a frame late as it is measured while drawing.
    ScreenDrawList::Builder withReadout = [renderer = renderer_.get(), screen = std::move(screen)](
                                              ScreenDrawList& out, int widthPx, int heightPx) {
        if (DebugOverlay::enabled()) {
            char text[64];
            // Seconds become milliseconds: 0.0042 shows as 4.20 ms. snprintf cuts a longer line to
            // fit the buffer.
            std::snprintf(text, sizeof text, "draws %d  render %.2f ms", renderer->drawCalls(),
                          renderer->frameCpuSeconds() * 1000.0);
            DebugOverlay::Label(glm::vec2(8, 40), text, glm::vec4(1, 1, 0.6f, 1));
        }
        if (screen) screen(out, widthPx, heightPx);
    };
    // The settings pointer is null when the asset does not exist.
    runtime.AddSystem(std::make_unique<GlRenderSystem>(renderer_.get(), std::move(withReadout), settings));
}

bool WindowRenderer::WriteScreenshot(const std::string& path, std::string& error) const {
    const int w = window_.pixelWidth(), h = window_.pixelHeight();
    if (!GlRenderer::WritePng(path, w, h, renderer_->ReadPixels(w, h))) {
        error = "cannot write the screenshot to " + path;
        return false;
    }
    return true;
}

} // namespace Engine
