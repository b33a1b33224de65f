#pragma once
#include <vector>

#include <glm/vec2.hpp>

namespace Engine {

class Button;
class Graphic;

// Which UI lies under a screen point (pixels, origin bottom-left, as the input layer reports
// them). A graphic takes the point when it is active and enabled, a raycast target, and every
// canvas group above it blocks raycasts; its alpha plays no part, so an invisible panel still
// shields what lies below it.
class UiRaycast {
public:
    // Gameplay asks this before it treats a touch as its own.
    static bool IsPointerOverUI(glm::vec2 screenPixel);
    // The graphics that take the point, topmost first.
    static std::vector<Graphic*> RaycastAll(glm::vec2 screenPixel);
    // The button of the topmost graphic under the point (its own or an ancestor's), when that
    // button is interactable; a panel over a button shields it.
    static Button* ButtonAt(glm::vec2 screenPixel);
    // Makes the storage the questions above gather into, so the first of them allocates nothing.
    // A canvas switched on calls it.
    static void MakeRoom();
};

} // namespace Engine
