#include "engine/ui/DebugOverlay.h"

namespace Engine {
namespace {
std::vector<DebugLabel>& collected() {
    static std::vector<DebugLabel> labels;
    return labels;
}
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
