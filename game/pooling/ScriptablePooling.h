#pragma once
#include <vector>

#include "engine/files/Asset.h"
#include "engine/files/FieldVisitor.h"
#include "game/pooling/PoolObject.h"

namespace Orvo::Managers::Pool {

// The pool descriptions, in PoolID order: entry i is the pool whose PoolID value is i.
class ScriptablePooling : public Engine::DataAsset {
public:
    std::vector<PoolObject> poolObjects;

    void VisitFields(Engine::FieldVisitor& v) override { v.Field("poolObjects", poolObjects); }
    // A pool asked to hold copies of no template fails the load, naming the file and the entry.
    void OnLoaded() override;
};

} // namespace Orvo::Managers::Pool
