#pragma once
#include <span>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/render/Rect.h"
#include "engine/render/TextAnchor.h"

namespace Engine {

struct DebugLabel {
    // Screen pixels, origin bottom-left; a label given by a point has an empty rect there.
    Rect rect;
    std::string text;
    glm::vec4 color{1};
    // Pixels; 0 leaves the size to the window, which keeps labels readable at any size.
    float fontSize = 0;
    TextAnchor alignment = TextAnchor::UpperLeft;
    // Breaks lines between words at the rect's width, so a label on a narrow screen is never cut.
    bool wrap = false;
    // Filled over the whole rect under the text; clear draws none.
    glm::vec4 backdrop{0};
};

// Immediate debug text over everything: code calls Label every frame it wants the label shown,
// the window draws what was collected, and the list starts empty again each frame.
class DebugOverlay {
public:
    static void Label(const Rect& screenRect, std::string_view text, glm::vec4 color = glm::vec4(1),
                      float fontSize = 0);
    static void Label(glm::vec2 screenPixel, std::string_view text, glm::vec4 color = glm::vec4(1));
    // A label with every setting given.
    static void Label(const DebugLabel& label);
    static std::span<const DebugLabel> labels();
    // Drops the previous frame's labels; DebugOverlaySystem calls it as each frame begins.
    static void BeginFrame();

    // The developer's switch for debug readouts (frame time and the like): off unless asked for,
    // so a player never sees them. Readouts check it; Label itself always collects.
    static bool enabled();
    static void SetEnabled(bool on);
};

} // namespace Engine
