#pragma once
#include "engine/core/System.h"

namespace Engine {

// Clears the debug overlay as each frame begins rather than as it ends, so the labels of the
// frame just run stay readable after Frame() returns, for the window's next draw and for tests.
class DebugOverlaySystem final : public System {
public:
    const char* name() const override { return "DebugOverlay"; }
    void BeginFrame() override;
};

} // namespace Engine
