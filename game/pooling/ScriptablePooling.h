#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/files/Asset.h"
#include "engine/files/FieldVisitor.h"
#include "game/pooling/PoolObject.h"

namespace Orvo::Managers::Pool {

// The pool descriptions, in PoolID order: entry i is the pool whose PoolID value is i.
class ScriptablePooling : public Engine::DataAsset {
public:
    // Copies made at start-up by all pools together: the game's make a few hundred; past this a
    // file of many pools, each within its own bound, would still run the game out of memory.
    static constexpr int64_t kMaxTotalCopies = 20000;

    std::vector<PoolObject> poolObjects;

    void VisitFields(Engine::FieldVisitor& v) override { v.Field("poolObjects", poolObjects); }
    // A pool asked to hold copies of no template, a count outside 0 to
    // PoolObject::kMaxObjectCount, or pools asking for more than kMaxTotalCopies in all fail the
    // load, naming the file and the entry.
    void OnLoaded() override;
    // The same checks for data made in code too; `file` names it in the FileError thrown.
    void CheckEntries(const std::string& file) const;
};

} // namespace Orvo::Managers::Pool
