#pragma once
#include <glm/vec2.hpp>

namespace Engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// One finger on the screen during this frame. Positions are screen pixels, origin bottom-left.
struct Touch {
    int fingerId = 0;
    glm::vec2 position{0};
    // How far the finger went since the previous frame (zero on the frame it began).
    glm::vec2 deltaPosition{0};
    TouchPhase phase = TouchPhase::Began;
    // Whether the finger came down on a UI element; fixed for the life of the touch, so a drag
    // that starts on a button and slides onto the water still belongs to the UI.
    bool startedOverUI = false;
};

} // namespace Engine
