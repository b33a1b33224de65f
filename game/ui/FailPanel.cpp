/*
 * Hides itself, then requests a scene load whose false flag means restart.
 */
#include "game/ui/FailPanel.h"

#include "game/core/EventRunner.h"

namespace Orvo::Managers::Menu {

void FailPanel::HandleRestartButton() {
    Disappear();
    Events::EventRunner::LoadSceneStart(false);
}

} // namespace Orvo::Managers::Menu
