#include "engine/ui/DebugOverlay.h"

#include "engine/core/Context.h"

namespace Engine {
namespace {
// This frame's labels of the running engine.
struct FrameLabels {
    std::vector<DebugLabel> list;
};

std::vector<DebugLabel>& collected() { return Context::Current().State<FrameLabels>().list; }
} // namespace

void DebugOverlay::Label(const Rect& screenRect, std::string text, glm::vec4 color) {
    collected().push_back({screenRect, std::move(text), color});
}

void DebugOverlay::Label(glm::vec2 screenPixel, std::string text, glm::vec4 color) {
    Label(Rect{screenPixel, glm::vec2(0)}, std::move(text), color);
}

const std::vector<DebugLabel>& DebugOverlay::labels() {
    return collected();
}

void DebugOverlay::BeginFrame() {
    collected().clear();
}

} // namespace Engine
