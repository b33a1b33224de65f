#pragma once
#include "engine/scene/Component.h"

namespace Orvo::Managers::Menu {

// Every button under this object clicks when it is pressed: the audio manager's Click sound, so
// a tap that does something is heard as well as seen.
class ButtonClickSound : public Engine::Component {
public:
    void Start() override;
};

} // namespace Orvo::Managers::Menu
