#pragma once
#include "engine/scene/Component.h"

// A developer's switch for watching fast moments: a quarter of normal speed, or back to normal.
class SlowmoToggler : public Engine::Component {
public:
    static constexpr float kSlowScale = 0.25f;

    void Slowmo(bool slowmo);
};
