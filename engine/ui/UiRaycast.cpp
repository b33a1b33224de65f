#include "engine/ui/UiRaycast.h"

#include "engine/core/Context.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

namespace Engine {
namespace {
// Gameplay asks whether a held finger is over the UI every frame; the graphics it looks through
// are gathered into storage kept from one question to the next, made with room for a game's
// whole UI before the first question.
struct RaycastGraphics {
    static constexpr size_t kGraphicsRoom = 1024;
    RaycastGraphics() { list.reserve(kGraphicsRoom); }
    std::vector<Graphic*> list;
};

std::vector<Graphic*>& Drawn() {
    std::vector<Graphic*>& drawn = Context::Current().State<RaycastGraphics>().list;
    Canvas::GraphicsInDrawOrder(drawn);
    return drawn;
}

bool TakesPointer(const Graphic& g, glm::vec2 p) {
    return g.raycastTarget && g.Contains(p) && CanvasGroup::Resolve(g.gameObject()).blocksRaycasts;
}
} // namespace

void UiRaycast::MakeRoom() { Context::Current().State<RaycastGraphics>(); }

std::vector<Graphic*> UiRaycast::RaycastAll(glm::vec2 screenPixel) {
    const std::vector<Graphic*>& drawn = Drawn();
    std::vector<Graphic*> hits;
    for (auto it = drawn.rbegin(); it != drawn.rend(); ++it)
        if (TakesPointer(**it, screenPixel)) hits.push_back(*it);
    return hits;
}

bool UiRaycast::IsPointerOverUI(glm::vec2 screenPixel) {
    for (Graphic* g : Drawn())
        if (TakesPointer(*g, screenPixel)) return true;
    return false;
}

Button* UiRaycast::ButtonAt(glm::vec2 screenPixel) {
    const std::vector<Graphic*>& drawn = Drawn();
    for (auto it = drawn.rbegin(); it != drawn.rend(); ++it) {
        if (!TakesPointer(**it, screenPixel)) continue;
        Button* button = (*it)->gameObject().GetComponentInParent<Button>();
        return button && button->IsInteractable() ? button : nullptr;
    }
    return nullptr;
}

} // namespace Engine
