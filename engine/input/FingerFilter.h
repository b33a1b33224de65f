#pragma once
#include <vector>

#include <glm/vec2.hpp>

#include "engine/input/Touch.h"

namespace Engine {

// Picks the touches of this frame that a piece of gameplay treats as its own. A finger that has
// just lifted is still listed in the frame it lifted, so its last movement counts. The mouse is
// finger 0 in the window and the scripted feed plays the fingers in headless runs; both arrive
// here as the input layer's touches.
class FingerFilter {
public:
    // Leave out fingers that came down on a UI element that blocks raycasts, for the whole of
    // their touch, so a drag that starts on a button never steers the game.
    bool ignoreStartedOverUI = true;
    // When above zero, the frame's fingers pass only if exactly this many are down; otherwise any
    // number passes.
    int requiredFingerCount = 0;

    // Fills `fingers` (cleared first) with this frame's fingers that pass, in the input layer's
    // order. The list is the caller's, so a steady caller allocates nothing per frame.
    void GetFingers(std::vector<Touch>& fingers) const;
    std::vector<Touch> GetFingers() const;

    // The fingers' movement this frame, summed, in screen pixels.
    static glm::vec2 GetScreenDelta(const std::vector<Touch>& fingers);
};

} // namespace Engine
