#pragma once
#include "engine/core/System.h"

namespace Engine {

// Feeds the frame's touches to the UI: a finger that goes down over a button presses it, and
// lifting it over the same button clicks it. It also tells the input layer which touches start
// over the UI, so gameplay can ignore them.
class UiInputSystem final : public System {
public:
    UiInputSystem();
    ~UiInputSystem() override;
    const char* name() const override { return "UiInput"; }
    void BeginFrame() override;
};

} // namespace Engine
