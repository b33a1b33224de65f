#pragma once
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "game/gameplay/LevelInfo.h"

namespace Orvo::Tidewick {

// Picks one of the level scene's lane layouts from the stored progress, so replays of a level
// scene in later passes show a different lane.
class LevelController : public Engine::Component {
public:
    Engine::Ref<Tidewick::LevelInfo> LevelInfo;

    void Awake() override;
    void VisitFields(Engine::FieldVisitor& v) override;

    const std::vector<Engine::Ref<Engine::GameObject>>& Levels() const { return levels; }

private:
    std::vector<Engine::Ref<Engine::GameObject>> levels;
};

} // namespace Orvo::Tidewick
