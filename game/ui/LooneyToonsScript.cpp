#include "game/ui/LooneyToonsScript.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "engine/files/FieldVisitor.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"
#include "game/core/EventRunner.h"

using Orvo::Managers::Events::EventRunner;

namespace {
// The share of the sprite's side that its clear disc spans (tools/draw_sprites.py draws a disc of
// radius 124 on 256 pixels).
constexpr float kHoleShare = 248.f / 256.f;
} // namespace

void LooneyToonsScript::VisitFields(Engine::FieldVisitor& v) {
    v.Field("looneyToonsTransition", looneyToonsTransition);
}

void LooneyToonsScript::Awake() {
    _ltTransitionWidth = OpenWidth();
    SetSize(_ltTransitionWidth);
}

void LooneyToonsScript::LateUpdate() {
    if (!open_ || IsMoving()) return;
    const float open = OpenWidth();
    if (open != _ltTransitionWidth || CurrentWidth() != open) {
        _ltTransitionWidth = open;
        SetSize(open);
    }
    // Open and still, the hole clears the whole screen and its bars lie beyond it: it shows
    // nothing, yet drawn it would cover every pixel of every frame of play.
    ShowHole(false);
}

void LooneyToonsScript::ShowHole(bool on) {
    if (holeShown_ == on) return;
    holeShown_ = on;
    looneyToonsTransition->gameObject().GetComponentsInChildren<Engine::Image>(holeImages_, true);
    for (Engine::Image* image : holeImages_)
        image->SetEnabled(on);
}

float LooneyToonsScript::OpenWidth() const {
    const Engine::Transform* up = looneyToonsTransition->transform().parent();
    const auto* panel = up ? up->gameObject().GetComponent<Engine::RectTransform>() : nullptr;
    if (!panel) return CurrentWidth();
    // A hair over the diagonal, so the circle's soft rim stays outside the corners.
    return std::ceil(glm::length(panel->rect().size) / kHoleShare * 1.02f);
}

float LooneyToonsScript::CurrentWidth() const { return looneyToonsTransition->rect().width(); }
float LooneyToonsScript::CurrentHeight() const { return looneyToonsTransition->rect().height(); }
float LooneyToonsScript::HoleRadius() const {
    return 0.5f * kHoleShare * std::fmin(CurrentWidth(), CurrentHeight());
}

void LooneyToonsScript::SetSize(float size) {
    looneyToonsTransition->SetSizeWithCurrentAnchors(Engine::RectTransform::Axis::Horizontal, size);
    looneyToonsTransition->SetSizeWithCurrentAnchors(Engine::RectTransform::Axis::Vertical, size);
}

Engine::Tween LooneyToonsScript::TweenWidth(float target, float duration) {
    // A kill without completion: a close that is turned round must not start the level change.
    _currentTransitionTween.Kill(false);
    Engine::Ref<LooneyToonsScript> self(this);
    // Eased in and out, so the hole is seen to move over the whole of its time.
    return Engine::Tweens::To([self] { return self ? self->CurrentWidth() : 0.f; },
                              [self](float width) {
                                  if (self && self->looneyToonsTransition) self->SetSize(width);
                              },
                              target, duration)
        .SetEase(Engine::Ease::InOutSine)
        .SetLink(looneyToonsTransition.Get());
}

void LooneyToonsScript::CloseTheCircle(float appearTime, bool finishGame) {
    open_ = false;
    ShowHole(true);
    _currentTransitionTween = TweenWidth(0, appearTime).OnComplete([finishGame] {
        if (finishGame)
            EventRunner::LevelFinish();
        else
            EventRunner::LevelRestart();
    });
}

void LooneyToonsScript::OpenTheCircle(float disappearTime) {
    open_ = true;
    ShowHole(true);
    _ltTransitionWidth = OpenWidth();
    _currentTransitionTween = TweenWidth(_ltTransitionWidth, disappearTime);
}
