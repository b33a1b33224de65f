#include <benchmark/benchmark.h>

#include <memory>

#include "bench/AllocationCounter.h"
#include "engine/core/Log.h"
#include "engine/files/AssetDatabase.h"
#include "engine/files/Prefab.h"
#include "engine/physics/Physics.h"
#include "engine/runtime/EngineTypes.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneManager.h"
#include "game/composition/GameTypes.h"
#include "game/gameplay/MagnetController.h"

namespace {

// The magnet's physics-step work over a crowded lane: the real magnet and coin templates, the
// field at Magnet level 2 (radius 8) and state.range(0) coins inside it, plus two big objects so
// the outline and cursor run too. Nothing else steps, so the same crowd is found every step.
void BM_MagnetFieldStep(benchmark::State& state) {
    Engine::RegisterEngineTypes();
    Orvo::RegisterGameTypes();
    Engine::RuntimeOptions o;
    o.defaultSystems = true;
    o.seed = 5;
    Engine::Log::SetEcho(false);
    Engine::Runtime rt(o);
    Engine::RegisterEngineLoaders(rt);
    Engine::SceneManager::CreateScene("FieldBench");

    auto& assets = rt.Assets();
    auto* magnetObject =
        Engine::Objects::Instantiate(*assets.Load<Engine::Prefab>("Prefabs/Gameplay/Magnet.prefab.json"));
    auto* magnet = magnetObject->GetComponent<Orvo::Tidewick::MagnetController>();
    magnet->SetMagnetForce(2);
    magnet->MagnetForceEnabledChange(true);

    auto* coin = assets.Load<Engine::Prefab>("Prefabs/Gameplay/Coin.prefab.json");
    const int coins = static_cast<int>(state.range(0));
    for (int i = 0; i < coins; ++i) {
        // A square grid 0.8 apart around the magnet, all within the radius.
        const int side = 12;
        glm::vec3 at(-4.4f + 0.8f * static_cast<float>(i % side), 0,
                     -4.4f + 0.8f * static_cast<float>((i / side) % side));
        at.y = 0.1f * static_cast<float>(i / (side * side));
        Engine::Objects::Instantiate(*coin, at, glm::quat(1, 0, 0, 0));
    }
    for (const char* big :
         {"Prefabs/Gameplay/BigObjects/Wheel.prefab.json", "Prefabs/Gameplay/BigObjects/Ring.prefab.json"})
        Engine::Objects::Instantiate(*assets.Load<Engine::Prefab>(big), glm::vec3(2, 0, 2),
                                     glm::quat(1, 0, 0, 0));
    Engine::Physics::SyncTransforms();

    for (int i = 0; i < 50; ++i)
        magnet->FixedUpdate();
    const long before = Bench::HeapAllocations();
    for (auto _ : state)
        magnet->FixedUpdate();
    state.counters["allocs_per_step"] =
        double(Bench::HeapAllocations() - before) / double(state.iterations());
    state.counters["in_range"] = double(
        Engine::Physics::OverlapSphere(magnet->CenterOfMagnetForce()->position(), magnet->ForceRadius(), 768u)
            .size());
}
BENCHMARK(BM_MagnetFieldStep)->Arg(50)->Arg(230)->Unit(benchmark::kMicrosecond);

} // namespace
