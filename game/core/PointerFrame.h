#pragma once
#include <cstdint>

#include <glm/vec3.hpp>

namespace Orvo::Managers {

// The primary pointer as this frame saw it. The game reads the engine's input here only, once a
// frame: the level's input manager, the start tap and the steering hint then all see the same
// press, the same release and the same position, whichever of them asks first.
struct PointerFrame {
    // Screen pixels, origin bottom-left, z = 0.
    glm::vec3 position{0};
    // The button went down this frame.
    bool pressed = false;
    // The button is held (from the frame it went down until the frame before it went up).
    bool held = false;
    // The button went up this frame.
    bool released = false;

    static const PointerFrame& Current();

private:
    int64_t frame = -1;
};

} // namespace Orvo::Managers
