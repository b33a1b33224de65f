#pragma once
#include <glm/vec2.hpp>

namespace Engine {

enum class PlatformEventKind {
    MouseDown,
    MouseUp,
    MouseMove,
    FingerDown,
    FingerUp,
    FingerMotion,
    FingerCancel
};

// A pointer event as the window hands it over. The window converts to screen pixels with the
// origin at the bottom-left, and numbers fingers from 0 in the order they touch, so the first
// finger is the primary pointer just as the mouse is.
struct PlatformEvent {
    PlatformEventKind kind = PlatformEventKind::MouseMove;
    // The mouse button for mouse events (0 left, 1 right, 2 middle), the finger for finger events.
    int id = 0;
    glm::vec2 position{0};

    static PlatformEvent MouseDown(int button, glm::vec2 p) {
        return {PlatformEventKind::MouseDown, button, p};
    }
    static PlatformEvent MouseUp(int button, glm::vec2 p) { return {PlatformEventKind::MouseUp, button, p}; }
    static PlatformEvent MouseMove(glm::vec2 p) { return {PlatformEventKind::MouseMove, 0, p}; }
    static PlatformEvent FingerDown(int finger, glm::vec2 p) {
        return {PlatformEventKind::FingerDown, finger, p};
    }
    static PlatformEvent FingerUp(int finger, glm::vec2 p) {
        return {PlatformEventKind::FingerUp, finger, p};
    }
    static PlatformEvent FingerMotion(int finger, glm::vec2 p) {
        return {PlatformEventKind::FingerMotion, finger, p};
    }
    static PlatformEvent FingerCancel(int finger) { return {PlatformEventKind::FingerCancel, finger, {}}; }
};

} // namespace Engine
