/*
 * Ties UI component classes to the names that data uses, and gives the animator a setter for each
 * UI value a clip may drive. A setter looks its component up on the object at every call, so it
 * keeps no pointer and does nothing when the component is absent.
 */
#include "engine/ui/UiTypes.h"

#include "engine/animation/Animator.h"
#include "engine/core/TypeRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace Engine {

void RegisterUiTypes() {
    TypeRegistry::Component<Canvas>("Canvas");
    TypeRegistry::Component<RectTransform>("RectTransform");
    TypeRegistry::Component<Image>("Image");
    TypeRegistry::Component<Text>("Text");
    TypeRegistry::Component<CanvasGroup>("CanvasGroup");
    TypeRegistry::Component<Button>("Button");

    // UI values that animation clips may keyframe, by "Component.field" name.
    Animator::RegisterFloatProperty("CanvasGroup.alpha", [](GameObject& go, float v) {
        if (auto* g = go.GetComponent<CanvasGroup>()) g->SetAlpha(v);
    });
    Animator::RegisterFloatProperty("Image.fillAmount", [](GameObject& go, float v) {
        // Shows only on an Image of type Filled; drawing clamps the value to 0..1 and skips the
        // image at 0.
        if (auto* i = go.GetComponent<Image>()) i->SetFillAmount(v);
    });
    Animator::RegisterFloatProperty("Graphic.color.a", [](GameObject& go, float v) {
        // Graphic is the base of Image and Text; red, green and blue keep their values.
        if (auto* g = go.GetComponent<Graphic>()) g->color.a = v;
    });
    Animator::RegisterFloatProperty("RectTransform.anchoredPosition.x", [](GameObject& go, float v) {
        if (auto* r = go.GetComponent<RectTransform>()) r->anchoredPosition.x = v;
    });
    Animator::RegisterFloatProperty("RectTransform.anchoredPosition.y", [](GameObject& go, float v) {
        if (auto* r = go.GetComponent<RectTransform>()) r->anchoredPosition.y = v;
    });
    Animator::RegisterFloatProperty("RectTransform.sizeDelta.x", [](GameObject& go, float v) {
        // Added to the anchor span: with anchors at 0 and 1 in a parent 400 wide, -20 gives 380.
        if (auto* r = go.GetComponent<RectTransform>()) r->sizeDelta.x = v;
    });
    Animator::RegisterFloatProperty("RectTransform.sizeDelta.y", [](GameObject& go, float v) {
        if (auto* r = go.GetComponent<RectTransform>()) r->sizeDelta.y = v;
    });
}

} // namespace Engine
