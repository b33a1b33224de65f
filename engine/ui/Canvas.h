#pragma once
#include <vector>

#include <glm/vec2.hpp>

#include "engine/scene/Component.h"

namespace Engine {

class Graphic;

// The root of a screen-space overlay. Layout is authored at `referenceResolution` and scaled to
// the real screen, so a portrait layout keeps its proportions on any phone: `matchWidthOrHeight`
// 0 follows the width, 1 the height, in between blends the two on a logarithmic scale (a blend
// of 0.5 between a screen twice as wide and one half as tall gives exactly 1).
class Canvas final : public Component {
public:
    ~Canvas() override;

    glm::vec2 referenceResolution{1080, 1920};
    float matchWidthOrHeight = 0;
    // Canvases draw, and take pointers, in ascending order; higher is on top.
    int sortOrder = 0;

    float scaleFactor() const { return ScaleFactorFor(ScreenSize()); }
    float ScaleFactorFor(glm::vec2 screenPixels) const;
    // The canvas in its own units: the screen divided by the scale factor.
    glm::vec2 size() const { return ScreenSize() / scaleFactor(); }

    // The window sets the real screen size; headless runs keep the reference portrait screen.
    static glm::vec2 ScreenSize();

    // Every active, enabled Graphic of every active canvas, back to front: canvases by sort order
    // (scene order breaks ties), then depth-first hierarchy order within a canvas. The renderer
    // draws this list; raycasts walk it from the end.
    static std::vector<Graphic*> GraphicsInDrawOrder();
    // The same into `out` (emptied first), for callers that keep its storage from frame to frame:
    // the canvases come from the list of enabled ones, not a search of the scenes.
    static void GraphicsInDrawOrder(std::vector<Graphic*>& out);

    void OnEnable() override;
    void OnDisable() override;

    void VisitFields(FieldVisitor& v) override;
};

} // namespace Engine
