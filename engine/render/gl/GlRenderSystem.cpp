#include "engine/render/gl/GlRenderSystem.h"

#include "engine/input/Screen.h"
#include "engine/render/gl/GlRenderer.h"

namespace Engine {

void GlRenderSystem::Render() {
    if (renderer_) renderer_->RenderFrame(Screen::width(), Screen::height());
}

} // namespace Engine
