#pragma once
#include "game/ui/PanelManager.h"

namespace Orvo::Managers::Menu {

// Shown when a level is won; its button goes on to the next level.
class WinPanel : public PanelManager {
public:
    void HandleNextLevel();
};

} // namespace Orvo::Managers::Menu
