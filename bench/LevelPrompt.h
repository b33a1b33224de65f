#pragma once
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "game/gameplay/GameFlowManager.h"
#include "game/ui/MenuManager.h"

namespace Bench {

// Whether the first level is in and waiting at its start prompt, no cast under way: the moment
// the drawing benchmarks measure, the lane of coins in view.
inline bool LevelPromptUp() {
    auto* menu = Engine::Objects::FindObjectOfType<Orvo::Managers::MenuManager>();
    auto* flow = Engine::Objects::FindObjectOfType<Orvo::Tidewick::GameFlowManager>();
    Engine::GameObject* prompt = menu ? menu->StartPrompt() : nullptr;
    return prompt && prompt->activeInHierarchy() && flow && !flow->ShotActionFlag();
}

} // namespace Bench
