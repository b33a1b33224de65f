#pragma once
#include "game/ui/PanelManager.h"

namespace Orvo::Managers::Menu {

// Shown when a level is lost; its button restarts the same level.
class FailPanel : public PanelManager {
public:
    void HandleRestartButton();
};

} // namespace Orvo::Managers::Menu
