#pragma once
#include "game/ui/FillDirection.h"
#include "game/ui/FillPanel.h"

namespace Orvo::Utility {

// A bar that grows by resizing its fill image between a size at empty and a size at full.
class SpriteTypeFillPanel : public FillPanel {
public:
    void Start() override;

    void CalculateValues();
    void SetFill(float fillAmount) override;
    // A tuning aid: shows the bar at testFillAmount.
    void SetFill();

    float MaxWidth() const { return maxWidth; }

    void VisitFields(Engine::FieldVisitor& v) override;

private:
    FillDirection fillDirection = FillDirection::Horizontal;
    float testFillAmount = 0.5f;
    float maxWidth = 100;
    float minWidth = 0;
    bool useNativeSize = false;
    float multiplier = 0;
};

} // namespace Orvo::Utility
