#pragma once
#include "engine/scene/Component.h"

namespace Orvo::Tidewick {

// The trigger volume by the rod: the magnet coming back into it starts the reel.
class MagnetChecker : public Engine::Component {
public:
    void OnTriggerEnter(Engine::Collider& other) override;
};

} // namespace Orvo::Tidewick
