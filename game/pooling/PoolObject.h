#pragma once
#include <string>

#include "engine/core/Ref.h"
#include "engine/files/FieldVisitor.h"
#include "engine/files/Prefab.h"

namespace Orvo::Managers::Pool {

// One pool as the designers describe it. The template must carry a PoolElement.
struct PoolObject {
    Engine::Ref<Engine::Prefab> objectPrefab;
    // The PoolID member name; a pool that runs dry finds its template by it.
    std::string poolName;
    // Copies made at start-up, 0 to kMaxObjectCount. The game's pools hold a few hundred; the
    // bound keeps a mistyped count from spending start-up making copies until memory runs out.
    int32_t objectCount = 0;
    static constexpr int32_t kMaxObjectCount = 10000;
    // Copies come back to their queue by themselves when deactivated.
    bool goBackOnDisable = false;

    void VisitFields(Engine::FieldVisitor& v) {
        v.Field("objectPrefab", objectPrefab);
        v.Field("poolName", poolName);
        v.Field("objectCount", objectCount);
        v.Field("goBackOnDisable", goBackOnDisable);
    }
};

} // namespace Orvo::Managers::Pool
