/*
 * Turns a fill value into a width or height for the bar's image. CalculateValues works out the
 * span between the empty and full sizes and SetFill scales it, so the span has to be computed
 * first; Start does that, and so does the SetFill without arguments.
 */
#include "game/ui/SpriteTypeFillPanel.h"

#include <algorithm>

#include "engine/files/FieldVisitor.h"
#include "engine/ui/RectTransform.h"

namespace Orvo::Utility {

void SpriteTypeFillPanel::VisitFields(Engine::FieldVisitor& v) {
    FillPanel::VisitFields(v);
    v.Field("fillDirection", fillDirection);
    v.Field("testFillAmount", testFillAmount);
    v.Field("maxWidth", maxWidth);
    v.Field("minWidth", minWidth);
    v.Field("useNativeSize", useNativeSize);
}

void SpriteTypeFillPanel::Start() { CalculateValues(); }

void SpriteTypeFillPanel::CalculateValues() {
    // The texture's pixel size along the fill axis replaces the configured maxWidth.
    if (useNativeSize && fillImage && fillImage->sprite && fillImage->sprite->texture()) {
        auto* texture = fillImage->sprite->texture();
        maxWidth = static_cast<float>(fillDirection == FillDirection::Horizontal ? texture->width()
                                                                                 : texture->height());
    }
    multiplier = maxWidth - minWidth;
}

void SpriteTypeFillPanel::SetFill(float fillAmount) {
    // The inner max keeps the upper bound from falling below zero, which std::clamp requires.
    float f = std::clamp(fillAmount, 0.f, std::max(maxValue, 0.f));
    float fraction = maxValue > 0 ? f / maxValue : 0.f;
    // With sizes 20 to 120, maxValue 10 and a fill of 5, this gives 20 + 100 * 0.5 = 70.
    float size = std::clamp(minWidth + multiplier * fraction, minWidth, std::max(minWidth, maxWidth));
    auto axis = fillDirection == FillDirection::Horizontal ? Engine::RectTransform::Axis::Horizontal
                                                           : Engine::RectTransform::Axis::Vertical;
    fillImage->rectTransform()->SetSizeWithCurrentAnchors(axis, size);
}

void SpriteTypeFillPanel::SetFill() {
    CalculateValues();
    SetFill(testFillAmount);
}

} // namespace Orvo::Utility
