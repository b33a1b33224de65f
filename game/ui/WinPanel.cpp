/*
 * Starts the panel's fade-out and the scene load in one call.
 */
#include "game/ui/WinPanel.h"

#include "game/core/EventRunner.h"

namespace Orvo::Managers::Menu {

void WinPanel::HandleNextLevel() {
    Disappear();
    Events::EventRunner::LoadSceneStart(true);
}

} // namespace Orvo::Managers::Menu
