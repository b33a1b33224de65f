#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Screen.h"
#include "engine/files/FieldVisitor.h"
#include "engine/scene/Objects.h"
#include "engine/ui/Graphic.h"

namespace Engine {
namespace {
void CollectGraphics(const Canvas& canvas, GameObject& go, std::vector<Graphic*>& out) {
    if (!go.activeInHierarchy()) return;
    // A nested canvas draws its own subtree at its own sort order.
    if (go.GetComponent<Canvas>() && go.GetComponent<Canvas>() != &canvas) return;
    for (auto& c : go.components())
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->isActiveAndEnabled()) out.push_back(g);
    for (Transform* child : go.transform().children())
        CollectGraphics(canvas, child->gameObject(), out);
}
} // namespace

float Canvas::ScaleFactorFor(glm::vec2 screen) const {
    if (screen.x <= 0 || screen.y <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
    float match = std::clamp(matchWidthOrHeight, 0.f, 1.f);
    float logWidth = std::log2(screen.x / referenceResolution.x);
    float logHeight = std::log2(screen.y / referenceResolution.y);
    return std::exp2(logWidth + (logHeight - logWidth) * match);
}

glm::vec2 Canvas::ScreenSize() {
    return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}

std::vector<Graphic*> Canvas::GraphicsInDrawOrder() {
    std::vector<Canvas*> canvases = Objects::FindObjectsOfType<Canvas>();
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
    std::vector<Graphic*> out;
    for (Canvas* canvas : canvases)
        CollectGraphics(*canvas, canvas->gameObject(), out);
    return out;
}

void Canvas::VisitFields(FieldVisitor& v) {
    v.Field("referenceResolution", referenceResolution);
    v.Field("matchWidthOrHeight", matchWidthOrHeight);
    v.Field("sortOrder", sortOrder);
}

} // namespace Engine
