#include "engine/ui/UiRaycast.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

namespace Engine {
namespace {
bool TakesPointer(const Graphic& g, glm::vec2 p) {
    return g.raycastTarget && g.Contains(p) && CanvasGroup::Resolve(g.gameObject()).blocksRaycasts;
}
} // namespace

std::vector<Graphic*> UiRaycast::RaycastAll(glm::vec2 screenPixel) {
    std::vector<Graphic*> drawn = Canvas::GraphicsInDrawOrder();
    std::vector<Graphic*> hits;
    for (auto it = drawn.rbegin(); it != drawn.rend(); ++it)
        if (TakesPointer(**it, screenPixel)) hits.push_back(*it);
    return hits;
}

bool UiRaycast::IsPointerOverUI(glm::vec2 screenPixel) {
    std::vector<Graphic*> drawn = Canvas::GraphicsInDrawOrder();
    for (Graphic* g : drawn)
        if (TakesPointer(*g, screenPixel)) return true;
    return false;
}

Button* UiRaycast::ButtonAt(glm::vec2 screenPixel) {
    std::vector<Graphic*> drawn = Canvas::GraphicsInDrawOrder();
    for (auto it = drawn.rbegin(); it != drawn.rend(); ++it) {
        if (!TakesPointer(**it, screenPixel)) continue;
        Button* button = (*it)->gameObject().GetComponentInParent<Button>();
        return button && button->IsInteractable() ? button : nullptr;
    }
    return nullptr;
}

} // namespace Engine
