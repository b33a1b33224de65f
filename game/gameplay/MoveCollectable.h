#pragma once
#include <glm/vec2.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/tween/Tween.h"

namespace Orvo::Tidewick {

// One money icon of the HUD. Inactive while free; in flight it grows in, flies to the wallet
// and credits its value when it lands, which frees it again.
class MoveCollectable : public Engine::Component {
public:
    void MoveToTarget(Engine::Transform& target, float delayAppend, int appendValue);

    // An icon is free when it is neither shown nor still owed its landing; an icon whose canvas
    // is switched off mid-flight is therefore never handed out twice.
    bool IsFree() const { return !inFlight && !gameObject().activeInHierarchy(); }

    // Where the icon's pivot shows on screen, in pixels from the bottom left; an icon is placed
    // by its rectangle, so this is its position in the HUD's world.
    glm::vec2 ScreenPosition() const;
    void SetScreenPosition(glm::vec2 screen);
    // The same for any transform: a rectangle's pivot, or a scene object seen by the main camera.
    static glm::vec2 ScreenPointOf(const Engine::Transform& target);

private:
    void Land();

    Engine::Tween scaleTween;
    Engine::Tween moveTween;
    int pendingValue = 0;
    bool inFlight = false;
};

} // namespace Orvo::Tidewick
