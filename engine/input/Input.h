#pragma once
#include <glm/vec3.hpp>

#include "engine/input/Touch.h"

namespace Engine {

// This frame's input for game code, read from the running engine's InputSystem. Without one
// (a runtime built without input) nothing is pressed and there are no touches.
class Input {
public:
    // True on the frame the button went down.
    static bool GetMouseButtonDown(int button);
    // True from the frame it went down until the frame before it went up.
    static bool GetMouseButton(int button);
    // True on the frame the button went up.
    static bool GetMouseButtonUp(int button);
    // Screen pixels, origin bottom-left, z = 0.
    static glm::vec3 mousePosition();

    static int touchCount();
    // Throws std::out_of_range for an index past touchCount().
    static Touch GetTouch(int index);
};

} // namespace Engine
