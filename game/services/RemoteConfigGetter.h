#pragma once
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "game/core/EventArgs.h"
#include "game/services/ScriptableVariable.h"

namespace Orvo::Managers {
class MainManager;
}

// Refreshes its variables from the remote source once initialised and after every level load.
// Nothing in the game calls Initialize; it is there to be wired in a scene.
class RemoteConfigGetter : public Engine::Component {
public:
    void Initialize();

    const std::vector<Engine::Ref<ScriptableVariable>>& Variables() const { return variables; }

    void OnDestroy() override;
    void VisitFields(Engine::FieldVisitor& v) override;

private:
    void GetVariablesFromRemote();
    void OnLevelLoaded(Orvo::Managers::Events::EventArgs* args);

    std::vector<Engine::Ref<ScriptableVariable>> variables;
    // The getter may sit in a level scene that unloads; the bus must not keep calling it then.
    Engine::Ref<Orvo::Managers::MainManager> registeredWith;
};
