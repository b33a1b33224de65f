#pragma once
#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "engine/tween/Tween.h"
#include "engine/ui/RectTransform.h"

// The loading panel's screen transition: an element that closes to zero width and opens back to
// the width it had when the panel was created. Closing is what starts the level change.
class LooneyToonsScript : public Engine::Component {
public:
    void Awake() override;

    void CloseTheCircle(float appearTime, bool finishGame);
    void OpenTheCircle(float disappearTime);

    float OpenWidth() const { return _ltTransitionWidth; }
    float CurrentWidth() const;
    bool IsMoving() const { return _currentTransitionTween.IsActive(); }

    void VisitFields(Engine::FieldVisitor& v) override;

private:
    Engine::Tween TweenWidth(float target, float duration);

    Engine::Ref<Engine::RectTransform> looneyToonsTransition;
    float _ltTransitionWidth = 0;
    Engine::Tween _currentTransitionTween;
};
