#pragma once
#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

namespace Orvo::Tidewick {

// The steering hint of the first round ever: shown while no finger is on the screen, hidden
// while one is.
class TutorialController : public Engine::Component {
public:
    Engine::Ref<Engine::Transform> TutorialGameObject;

    void Update() override;
    void VisitFields(Engine::FieldVisitor& v) override;

    bool OpenTutorial() const { return openTutorial; }

private:
    bool openTutorial = false;
};

} // namespace Orvo::Tidewick
