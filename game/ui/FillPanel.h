#pragma once
#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "engine/ui/Image.h"

namespace Orvo::Utility {

// A progress bar driven by a value against the value that means full.
class FillPanel : public Engine::Component {
public:
    virtual void SetFill(float fillAmount);

    Engine::Image* FillImage() const { return fillImage.Get(); }

    void VisitFields(Engine::FieldVisitor& v) override;

protected:
    Engine::Ref<Engine::Image> fillImage;
    float maxValue = 1;
};

} // namespace Orvo::Utility
