#pragma once
#include "engine/scene/Component.h"
#include "engine/ui/UiEvent.h"

namespace Engine {

// A clickable control. It is hit through the graphics on its object and below it (its image, its
// label), so a Button needs at least one raycast-target Graphic to be pressed by a pointer.
class Button final : public Component {
public:
    bool interactable = true;
    UiEvent onClick;

    // Active, enabled, interactable, and interactable by every canvas group above.
    bool IsInteractable() const;
    // Runs onClick when the button is interactable; returns whether it ran.
    bool Click();

    void Awake() override;

    void VisitFields(FieldVisitor& v) override;
};

} // namespace Engine
