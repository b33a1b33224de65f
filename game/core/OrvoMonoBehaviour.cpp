/*
 * Runs the set-up pass over a level's components: gather them, sort by priority, then call
 * OnSceneLoadComplete on each survivor. The sorted list stays in a static until the next pass
 * replaces it.
 */
#include "game/core/OrvoMonoBehaviour.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/files/FieldVisitor.h"
#include "engine/scene/Objects.h"
#include "game/core/OrvoMonoComparetor.h"

namespace Orvo::Managers::Game {

void OrvoMonoBehaviour::VisitFields(Engine::FieldVisitor& v) { v.Field("priorityLevel", priorityLevel); }

void OrvoMonoBehaviour::Initialize() {
    SceneMonos = Engine::Objects::FindObjectsOfType<OrvoMonoBehaviour>(true);
    OrvoMonoComparetor comparer;
    // Priorities -1, 0 and 5 run in that order. The sort is not stable, so components with equal
    // priority have no promised order; give them different numbers if one depends on another.
    std::sort(
        SceneMonos.begin(), SceneMonos.end(),
        [&](const OrvoMonoBehaviour* a, const OrvoMonoBehaviour* b) { return comparer.Compare(a, b) < 0; });
    // A component's set-up may destroy another one: follow Refs, not the raw list.
    std::vector<Engine::Ref<OrvoMonoBehaviour>> order(SceneMonos.begin(), SceneMonos.end());
    for (auto& ref : order) {
        OrvoMonoBehaviour* mono = ref.Get();
        if (!mono) continue;
        if (LoggingOn)
            Engine::Log::Info("Initializing :... " + mono->ToString() +
                              "-Priority:" + std::to_string(mono->priorityLevel));
        mono->OnSceneLoadComplete();
    }
}

} // namespace Orvo::Managers::Game
