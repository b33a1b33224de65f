#include "engine/ui/DebugOverlay.h"

#include "engine/core/Context.h"

namespace Engine {
namespace {
// This frame's labels of the running engine.
struct FrameLabels {
    std::vector<DebugLabel> list;
    bool enabled = false;
};

FrameLabels& state() { return Context::Current().State<FrameLabels>(); }
std::vector<DebugLabel>& collected() { return state().list; }
} // namespace

void DebugOverlay::Label(const Rect& screenRect, std::string text, glm::vec4 color, float fontSize) {
    collected().push_back({screenRect, std::move(text), color, fontSize});
}

void DebugOverlay::Label(glm::vec2 screenPixel, std::string text, glm::vec4 color) {
    Label(Rect{screenPixel, glm::vec2(0)}, std::move(text), color);
}

const std::vector<DebugLabel>& DebugOverlay::labels() { return collected(); }

void DebugOverlay::BeginFrame() { collected().clear(); }

bool DebugOverlay::enabled() {
    Context* context = Context::TryCurrent();
    return context && context->State<FrameLabels>().enabled;
}

void DebugOverlay::SetEnabled(bool on) { state().enabled = on; }

} // namespace Engine
