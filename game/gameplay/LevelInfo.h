#pragma once
#include "engine/scene/Component.h"

namespace Orvo::Tidewick {

// Sits on each layout of a level scene: what that layout asks of the player.
class LevelInfo : public Engine::Component {
public:
    int BigObjectCount = 1;

    void VisitFields(Engine::FieldVisitor& v) override;
};

} // namespace Orvo::Tidewick
