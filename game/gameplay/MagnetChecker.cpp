/*
 * Turns the entry of a collider tagged Magnet into a PullTheRod call on the game flow manager.
 */
#include "game/gameplay/MagnetChecker.h"

#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "game/gameplay/GameClassesReferences.h"
#include "game/gameplay/GameFlowManager.h"

namespace Orvo::Tidewick {

void MagnetChecker::OnTriggerEnter(Engine::Collider& other) {
    if (!other.gameObject().CompareTag("Magnet")) return;
    // Without the registry or its flow manager the entry is simply ignored.
    auto* references = GameClassesReferences::Instance();
    if (references && references->GameFlowManager) references->GameFlowManager->PullTheRod();
}

} // namespace Orvo::Tidewick
