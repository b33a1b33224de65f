#pragma once
#include <string>

#include "engine/render/TextAnchor.h"
#include "engine/ui/Graphic.h"

namespace Engine {

// A label drawn in the object's rect with one of the fonts shipped with the game.
class Text final : public Graphic {
public:
    std::string text;
    // In canvas units, so text scales with the rest of the canvas.
    int fontSize = 32;
    TextAnchor alignment = TextAnchor::UpperLeft;
    std::string font = "DejaVuSans";

    void VisitFields(FieldVisitor& v) override;
};

} // namespace Engine
