#pragma once
#include "engine/core/Ref.h"
#include "engine/files/EnumTraits.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Graphic.h"

namespace Engine {

// A sprite (or a plain colour when there is none) drawn in the object's rect. A Filled image
// shows only `fillAmount` of itself, which is how progress and fill bars are drawn.
class Image final : public Graphic {
public:
    enum class Type { Simple, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };

    Ref<Sprite> sprite;
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    // Fits the sprite inside the rect at the sprite's own aspect instead of stretching it.
    bool preserveAspect = false;

    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float amount);

    void VisitFields(FieldVisitor& v) override;

private:
    float fillAmount_ = 1;
};

} // namespace Engine

ENGINE_ENUM(Engine::Image::Type, {"Simple", 0}, {"Filled", 1})
ENGINE_ENUM(Engine::Image::FillMethod, {"Horizontal", 0}, {"Vertical", 1}, {"Radial360", 2})
