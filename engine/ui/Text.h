#pragma once
#include <string>

#include "engine/files/EnumTraits.h"
#include "engine/ui/Graphic.h"

namespace Engine {

// Where text sits in its rect: vertical band first, then horizontal.
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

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

ENGINE_ENUM(Engine::TextAnchor, {"UpperLeft", 0}, {"UpperCenter", 1}, {"UpperRight", 2}, {"MiddleLeft", 3},
            {"MiddleCenter", 4}, {"MiddleRight", 5}, {"LowerLeft", 6}, {"LowerCenter", 7}, {"LowerRight", 8})
