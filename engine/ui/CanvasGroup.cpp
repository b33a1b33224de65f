#include "engine/ui/CanvasGroup.h"

#include <algorithm>

#include "engine/files/FieldVisitor.h"
#include "engine/scene/GameObject.h"

namespace Engine {

void CanvasGroup::SetAlpha(float alpha) { alpha_ = std::clamp(alpha, 0.f, 1.f); }

CanvasGroupState CanvasGroup::Resolve(const GameObject& object) {
    CanvasGroupState state;
    for (const Transform* t = &object.transform(); t; t = t->parent()) {
        bool stop = false;
        // Looked through in place: every graphic asks this every frame, and a list of the groups
        // would be made and freed each time.
        for (const auto& component : t->gameObject().components()) {
            const auto* group = dynamic_cast<const CanvasGroup*>(component.get());
            if (!group || !group->enabled()) continue;
            state.alpha *= group->alpha_;
            state.interactable = state.interactable && group->interactable;
            state.blocksRaycasts = state.blocksRaycasts && group->blocksRaycasts;
            stop = stop || group->ignoreParentGroups;
        }
        if (stop) break;
    }
    return state;
}

void CanvasGroup::VisitFields(FieldVisitor& v) {
    v.Field("alpha", alpha_);
    // Files and tools write the field directly; what they wrote still has to be an alpha.
    SetAlpha(alpha_);
    v.Field("interactable", interactable);
    v.Field("blocksRaycasts", blocksRaycasts);
    v.Field("ignoreParentGroups", ignoreParentGroups);
}

} // namespace Engine
