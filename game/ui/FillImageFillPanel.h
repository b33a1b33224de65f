#pragma once
#include "game/ui/FillPanel.h"

namespace Orvo::Utility {

// A bar drawn by a filled image: the image's own fill settings do the drawing, this sets the
// fraction.
class FillImageFillPanel : public FillPanel {
public:
    void SetFill(float fillAmount) override;

    void VisitFields(Engine::FieldVisitor& v) override;

private:
    Engine::Image::FillMethod fillMethod = Engine::Image::FillMethod::Horizontal;
};

} // namespace Orvo::Utility
