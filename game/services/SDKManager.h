#pragma once
#include "engine/core/Ref.h"
#include "game/core/EventArgs.h"
#include "game/core/MonoSingleton.h"

namespace Orvo::Managers {

class MainManager;

// Reports the start and the end of each level to the publisher's SDK.
class SDKManager : public Orvo::Utility::MonoSingleton<SDKManager> {
public:
    // Registers once per run; a second call does nothing.
    void Initialize();

    // `levelNumber` is the IntArgs of LevelStart: the levels completed so far, so the first
    // level reports 0.
    void LogLevelStartEvent(Events::EventArgs* levelNumber);
    void LogLevelFailEvent(Events::EventArgs* levelNumber);
    void LogLevelCompleteEvent(Events::EventArgs* levelNumber);

    void OnDestroy() override;

private:
    bool isInitialized = false;
    // The main manager whose bus holds the listeners, so they can be taken off again if this
    // object goes (one made by a lookup lives in whatever scene was active).
    Engine::Ref<MainManager> registeredWith;
};

} // namespace Orvo::Managers
