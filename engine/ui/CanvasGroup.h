#pragma once
#include "engine/scene/Component.h"

namespace Engine {

// What the canvas groups above an object (and on it) add up to.
struct CanvasGroupState {
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
};

// Fades and switches off a whole subtree of UI at once (a popup fading in, a locked panel).
// Groups nest: alphas multiply and the flags must hold at every level, until a group that
// ignores its parents.
class CanvasGroup final : public Component {
public:
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    float alpha() const { return alpha_; }
    void SetAlpha(float alpha);

    // The effect of every active, enabled group from `object` upwards.
    static CanvasGroupState Resolve(const GameObject& object);

    void VisitFields(FieldVisitor& v) override;

private:
    float alpha_ = 1;
};

} // namespace Engine
