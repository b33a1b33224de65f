#include "engine/ui/DebugOverlay.h"

#include <vector>

#include "engine/core/Context.h"

namespace Engine {
namespace {
// This frame's labels of the running engine: the first `count` of `list`. The rest are earlier
// frames' labels kept for their strings' storage, so a readout written every frame allocates nothing.
struct FrameLabels {
    std::vector<DebugLabel> list;
    size_t count = 0;
    bool enabled = false;
};

FrameLabels& state() { return Context::Current().State<FrameLabels>(); }
} // namespace

namespace {
DebugLabel& NextLabel() {
    FrameLabels& labels = state();
    if (labels.count == labels.list.size()) labels.list.emplace_back();
    return labels.list[labels.count++];
}
} // namespace

void DebugOverlay::Label(const Rect& screenRect, std::string_view text, glm::vec4 color, float fontSize) {
    DebugLabel& label = NextLabel();
    label.rect = screenRect;
    label.text.assign(text);
    label.color = color;
    label.fontSize = fontSize;
    label.alignment = TextAnchor::UpperLeft;
    label.wrap = false;
    label.backdrop = glm::vec4(0);
}

void DebugOverlay::Label(const DebugLabel& from) {
    DebugLabel& label = NextLabel();
    label.rect = from.rect;
    label.text.assign(from.text);
    label.color = from.color;
    label.fontSize = from.fontSize;
    label.alignment = from.alignment;
    label.wrap = from.wrap;
    label.backdrop = from.backdrop;
}

void DebugOverlay::Label(glm::vec2 screenPixel, std::string_view text, glm::vec4 color) {
    Label(Rect{screenPixel, glm::vec2(0)}, text, color);
}

std::span<const DebugLabel> DebugOverlay::labels() {
    const FrameLabels& labels = state();
    return {labels.list.data(), labels.count};
}

void DebugOverlay::BeginFrame() { state().count = 0; }

bool DebugOverlay::enabled() {
    Context* context = Context::TryCurrent();
    return context && context->State<FrameLabels>().enabled;
}

void DebugOverlay::SetEnabled(bool on) { state().enabled = on; }

} // namespace Engine
