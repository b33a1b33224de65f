#pragma once
#include <vector>

#include "engine/scene/Component.h"

namespace Orvo::Managers::Game {

// Components that can only be set up once all of a level's scenes are present. After every level
// load they receive OnSceneLoadComplete in ascending priority, inactive ones included.
class OrvoMonoBehaviour : public Engine::Component {
public:
    int priorityLevel = 0;

    static void Initialize();
    static void setLog(bool logOn) { LoggingOn = logOn; }
    static const std::vector<OrvoMonoBehaviour*>& LastInitialized() { return SceneMonos; }

    virtual void OnSceneLoadComplete() = 0;

    void VisitFields(Engine::FieldVisitor& v) override;

private:
    inline static std::vector<OrvoMonoBehaviour*> SceneMonos;
    inline static bool LoggingOn = false;
};

} // namespace Orvo::Managers::Game
