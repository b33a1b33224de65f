/*
 * Copies the frame's touches from Input, drops those that began over UI, then checks the finger
 * count.
 */
#include "engine/input/FingerFilter.h"

#include "engine/input/Input.h"

namespace Engine {

void FingerFilter::GetFingers(std::vector<Touch>& fingers) const {
    fingers.clear();
    const int count = Input::touchCount();
    for (int i = 0; i < count; ++i) {
        Touch t = Input::GetTouch(i);
        if (ignoreStartedOverUI && t.startedOverUI) continue;
        fingers.push_back(t);
    }
    // Counts only the fingers left after the UI filter: with two required, a third finger resting
    // on a button does not spoil the gesture.
    if (requiredFingerCount > 0 && static_cast<int>(fingers.size()) != requiredFingerCount) fingers.clear();
}

std::vector<Touch> FingerFilter::GetFingers() const {
    std::vector<Touch> fingers;
    GetFingers(fingers);
    return fingers;
}

// A sum, not an average: two fingers each moving 5 pixels right give 10.
glm::vec2 FingerFilter::GetScreenDelta(const std::vector<Touch>& fingers) {
    glm::vec2 sum{0};
    for (const Touch& t : fingers)
        sum += t.deltaPosition;
    return sum;
}

} // namespace Engine
