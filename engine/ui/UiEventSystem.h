#pragma once
#include <glm/vec2.hpp>

namespace Engine {

class Button;

// Turns pointer presses and releases into button clicks: a button is clicked when both the press
// and the release land on it, so sliding a finger off a button cancels the tap. The input layer
// calls these with screen pixels, origin bottom-left; each finger is tracked by its id.
class UiEventSystem {
public:
    static void PointerDown(glm::vec2 screenPixel, int pointerId = 0);
    // Returns the button clicked, if any.
    static Button* PointerUp(glm::vec2 screenPixel, int pointerId = 0);
    // The button a pointer is holding down, if any.
    static Button* Pressed(int pointerId = 0);
    // Forgets every press; a focus loss or a scene change drops them.
    static void CancelAll();
    // Makes the list of held buttons, so the first press allocates nothing. A canvas switched on
    // calls it.
    static void MakeRoom();
};

} // namespace Engine
