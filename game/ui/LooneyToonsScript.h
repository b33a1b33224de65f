#pragma once
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "engine/tween/Tween.h"
#include "engine/ui/RectTransform.h"

namespace Engine {
class Image;
}

// The loading panel's screen transition: a round hole in black that closes to nothing over the
// screen and opens again. The element is kept square, so the hole is a circle on any screen;
// open, it is just large enough for its circle to reach the corners of the panel it sits on, so
// the whole of its time is spent where it shows. Closing is what starts the level change.
class LooneyToonsScript : public Engine::Component {
public:
    void Awake() override;
    // Keeps an open hole clearing the corners when the screen changes shape.
    void LateUpdate() override;

    void CloseTheCircle(float appearTime, bool finishGame);
    void OpenTheCircle(float disappearTime);

    // The width of the open hole on the panel as it is now.
    float OpenWidth() const;
    float CurrentWidth() const;
    float CurrentHeight() const;
    // The radius of the clear circle the element shows, in the panel's units.
    float HoleRadius() const;
    bool IsMoving() const { return _currentTransitionTween.IsActive(); }

    void VisitFields(Engine::FieldVisitor& v) override;

private:
    Engine::Tween TweenWidth(float target, float duration);
    void SetSize(float size);
    // Draws the hole and its bars, or leaves them out of the picture.
    void ShowHole(bool on);

    Engine::Ref<Engine::RectTransform> looneyToonsTransition;
    // The open width; follows the panel's shape rather than the width in the file.
    float _ltTransitionWidth = 0;
    Engine::Tween _currentTransitionTween;
    bool open_ = true;
    bool holeShown_ = true;
    // Kept between calls, so showing the hole again allocates nothing.
    std::vector<Engine::Image*> holeImages_;
};
