#include "engine/runtime/WindowRenderer.h"

#include <utility>

#include "engine/runtime/Runtime.h"
#include "engine/platform/Window.h"
#include "engine/render/gl/GlRenderSystem.h"
#include "engine/render/gl/GlRenderer.h"

namespace Engine {

WindowRenderer::WindowRenderer(const Window& window)
    : window_(window), renderer_(std::make_unique<GlRenderer>()) {}

WindowRenderer::~WindowRenderer() = default;

std::unique_ptr<WindowRenderer> WindowRenderer::Create(const Window& window, std::string& error) {
    std::unique_ptr<WindowRenderer> result(new WindowRenderer(window));
    if (!result->renderer_->Initialize()) {
        error = "the renderer cannot start: " + result->renderer_->lastError();
        return nullptr;
    }
    return result;
}

void WindowRenderer::Attach(Runtime& runtime, ScreenDrawList::Builder screen) {
    runtime.AddSystem(std::make_unique<GlRenderSystem>(renderer_.get(), std::move(screen)));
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
