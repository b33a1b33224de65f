/*
 * Animates the transition element's width and raises the level change event when a close
 * completes. Closing and opening share one tween slot, and TweenWidth kills whatever is in it
 * before building the next, so at most one of them drives the width.
 */
#include "game/ui/LooneyToonsScript.h"

#include "engine/files/FieldVisitor.h"
#include "engine/tween/Tweens.h"
#include "game/core/EventRunner.h"

using Orvo::Managers::Events::EventRunner;

void LooneyToonsScript::VisitFields(Engine::FieldVisitor& v) {
    v.Field("looneyToonsTransition", looneyToonsTransition);
}

// Must run before the first close, because this width is the target OpenTheCircle returns to.
void LooneyToonsScript::Awake() { _ltTransitionWidth = CurrentWidth(); }

float LooneyToonsScript::CurrentWidth() const { return looneyToonsTransition->rect().width(); }

Engine::Tween LooneyToonsScript::TweenWidth(float target, float duration) {
    // A kill without completion: a close that is turned round must not start the level change.
    _currentTransitionTween.Kill(false);
    // The callbacks capture this copy instead of the component, so they don't reach through it on
    // later frames.
    Engine::Ref<Engine::RectTransform> element = looneyToonsTransition;
    return Engine::Tweens::To([element] { return element->rect().width(); },
                              [element](float width) {
                                  if (element)
                                      element->SetSizeWithCurrentAnchors(
                                          Engine::RectTransform::Axis::Horizontal, width);
                              },
                              target, duration)
        .SetLink(looneyToonsTransition.Get());
}

void LooneyToonsScript::CloseTheCircle(float appearTime, bool finishGame) {
    // The event waits for the tween's end, when the width has reached zero. Opening has no such
    // callback and so changes no level state.
    _currentTransitionTween = TweenWidth(0, appearTime).OnComplete([finishGame] {
        if (finishGame)
            EventRunner::LevelFinish();
        else
            EventRunner::LevelRestart();
    });
}

void LooneyToonsScript::OpenTheCircle(float disappearTime) {
    _currentTransitionTween = TweenWidth(_ltTransitionWidth, disappearTime);
}
