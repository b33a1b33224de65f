/*
 * Walks the pool entries once, in order, and throws at the first one that breaks a rule, so an
 * error names one entry and later ones go unchecked.
 */
#include "game/pooling/ScriptablePooling.h"

#include "engine/core/FileError.h"

namespace Orvo::Managers::Pool {

void ScriptablePooling::OnLoaded() { CheckEntries(path()); }

void ScriptablePooling::CheckEntries(const std::string& file) const {
    int64_t total = 0;
    for (size_t k = 0; k < poolObjects.size(); ++k) {
        const PoolObject& entry = poolObjects[k];
        const std::string where = "poolObjects[" + std::to_string(k) + "]";
        // Comes before the sum below: a negative count let through would lower the total and hide
        // an excess in other pools.
        if (entry.objectCount < 0 || entry.objectCount > PoolObject::kMaxObjectCount)
            throw Engine::FileError(file, "ScriptablePooling", where + ".objectCount",
                                    "pool '" + entry.poolName + "' asks for " +
                                        std::to_string(entry.objectCount) + " copies; a pool holds 0 to " +
                                        std::to_string(PoolObject::kMaxObjectCount));
        // An entry with a count of 0 may leave its template empty.
        if (entry.objectCount > 0 && !entry.objectPrefab)
            throw Engine::FileError(file, "ScriptablePooling", where + ".objectPrefab",
                                    "pool '" + entry.poolName + "' holds " +
                                        std::to_string(entry.objectCount) + " copies but names no template");
        total += entry.objectCount;
        // Tested after each addition, so the entry that tips the total is named: counts of 10000,
        // 10000 and 1 pass at 20000, then fail at poolObjects[2] with 20001.
        if (total > kMaxTotalCopies)
            throw Engine::FileError(
                file, "ScriptablePooling", where + ".objectCount",
                "with pool '" + entry.poolName + "' the pools ask for " + std::to_string(total) +
                    " copies in all; all pools together hold at most " + std::to_string(kMaxTotalCopies));
    }
}

} // namespace Orvo::Managers::Pool
