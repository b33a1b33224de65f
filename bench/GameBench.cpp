#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/Runtime.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "game/core/EventManager.h"
#include "game/core/MonoSingleton.h"
#include "game/core/GameTypes.h"

using namespace Orvo::Managers::Events;

namespace {
struct Counter {
    int64_t hits = 0;
    void On(EventArgs*) { ++hits; }
};

// Raising an event to ten listeners: the bus walks a snapshot kept in a reused buffer.
void BM_RaiseEventToTenListeners(benchmark::State& state) {
    EventManager bus;
    bus.Initialize();
    Counter counters[10];
    for (auto& c : counters) bus.Register(EventTypes::CurrencyEarned, EventListener::Of<&Counter::On>(&c), false);
    CurrencyArgs args(0, 5, true);
    for (auto _ : state) bus.InvokeEvent(EventTypes::CurrencyEarned, &args);
    benchmark::DoNotOptimize(counters[9].hits);
}
BENCHMARK(BM_RaiseEventToTenListeners);

struct BenchSingleton : Orvo::Utility::MonoSingleton<BenchSingleton> {};

// A singleton lookup once the instance is cached: the lock and one liveness test.
void BM_CachedSingletonLookup(benchmark::State& state) {
    Orvo::RegisterGameTypes();
    Engine::RuntimeOptions o;
    Engine::Runtime rt(o);
    Engine::SceneManager::CreateScene("Bench");
    Engine::GameObject::Create("S")->AddComponent<BenchSingleton>();
    for (auto _ : state) benchmark::DoNotOptimize(BenchSingleton::Instance());
}
BENCHMARK(BM_CachedSingletonLookup);
} // namespace
