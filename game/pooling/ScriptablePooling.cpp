#include "game/pooling/ScriptablePooling.h"

#include "engine/core/FileError.h"

namespace Orvo::Managers::Pool {

void ScriptablePooling::OnLoaded() {
    for (size_t k = 0; k < poolObjects.size(); ++k) {
        const PoolObject& entry = poolObjects[k];
        if (entry.objectCount > 0 && !entry.objectPrefab)
            throw Engine::FileError(path(), "ScriptablePooling",
                                    "poolObjects[" + std::to_string(k) + "].objectPrefab",
                                    "pool '" + entry.poolName + "' holds " +
                                        std::to_string(entry.objectCount) + " copies but names no template");
    }
}

} // namespace Orvo::Managers::Pool
