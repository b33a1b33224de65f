#include <benchmark/benchmark.h>

#include <memory>

#include "bench/AllocationCounter.h"
#include "engine/core/Log.h"
#include "engine/runtime/EngineTypes.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/timers/Observable.h"
#include "game/composition/GameTypes.h"
#include "game/core/EventManager.h"
#include "game/core/MainManager.h"
#include "game/core/MonoSingleton.h"
#include "game/pooling/PoolingManager.h"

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
    for (auto& c : counters)
        bus.Register(EventTypes::CurrencyEarned, EventListener::Of<&Counter::On>(&c), false);
    CurrencyArgs args(0, 5, true);
    for (auto _ : state)
        bus.InvokeEvent(EventTypes::CurrencyEarned, &args);
    benchmark::DoNotOptimize(counters[9].hits);
}
BENCHMARK(BM_RaiseEventToTenListeners);

struct BenchSingleton : Orvo::Utility::MonoSingleton<BenchSingleton> {};

// A singleton lookup once the instance is cached: the lock and one liveness test.
void BM_CachedSingletonLookup(benchmark::State& state) {
    Engine::RegisterEngineTypes();
    Orvo::RegisterGameTypes();
    Engine::RuntimeOptions o;
    Engine::Runtime rt(o);
    Engine::RegisterEngineLoaders(rt);
    Engine::SceneManager::CreateScene("Bench");
    Engine::GameObject::Create("S")->AddComponent<BenchSingleton>();
    for (auto _ : state)
        benchmark::DoNotOptimize(BenchSingleton::Instance());
}
BENCHMARK(BM_CachedSingletonLookup);
} // namespace

namespace {
// The allocations of one warmed-up raise to ten listeners: the snapshot buffer is reused.
void BM_RaiseEventAllocations(benchmark::State& state) {
    EventManager bus;
    bus.Initialize();
    Counter counters[10];
    for (auto& c : counters)
        bus.Register(EventTypes::CurrencyEarned, EventListener::Of<&Counter::On>(&c), false);
    CurrencyArgs args(0, 5, true);
    bus.InvokeEvent(EventTypes::CurrencyEarned, &args);
    long before = Bench::HeapAllocations();
    int64_t raises = 0;
    for (auto _ : state) {
        bus.InvokeEvent(EventTypes::CurrencyEarned, &args);
        ++raises;
    }
    state.counters["allocs_per_raise"] = double(Bench::HeapAllocations() - before) / double(raises);
}
BENCHMARK(BM_RaiseEventAllocations);

// A frame of 1,000 running timers (intervals and every-frame streams), and what it allocates.
void BM_FrameOf1000Timers(benchmark::State& state) {
    Engine::RegisterEngineTypes();
    Orvo::RegisterGameTypes();
    Engine::RuntimeOptions o;
    Engine::Runtime rt(o);
    Engine::RegisterEngineLoaders(rt);
    int64_t ticks = 0;
    std::vector<Engine::Subscription> subs;
    for (int i = 0; i < 1000; ++i) {
        auto stream = i % 2 ? Engine::Observable::Interval(0.05f + 0.001f * float(i % 7))
                            : Engine::Observable::EveryUpdate();
        subs.push_back(stream.Subscribe([&ticks](int64_t) { ++ticks; }));
    }
    rt.RunFrames(10);
    long before = Bench::HeapAllocations();
    int64_t frames = 0;
    for (auto _ : state) {
        rt.Frame();
        ++frames;
    }
    state.counters["allocs_per_frame"] = double(Bench::HeapAllocations() - before) / double(frames);
    benchmark::DoNotOptimize(ticks);
}
BENCHMARK(BM_FrameOf1000Timers);

// Handing a coin out of its pool and taking it back, as the lane does all through a round.
void BM_PoolHandOutAndReturn(benchmark::State& state) {
    Engine::RegisterEngineTypes();
    Orvo::RegisterGameTypes();
    Engine::RuntimeOptions o;
    o.defaultSystems = true;
    o.seed = 3;
    Engine::Log::SetEcho(false);
    Engine::Runtime rt(o);
    Engine::RegisterEngineLoaders(rt);
    rt.Scenes().LoadNow("ManagerScene", Engine::LoadSceneMode::Single);
    auto* pool = Orvo::Managers::MainManager::Instance()->PoolingManager();
    // Warm up: every queue has gone round at least once.
    for (int i = 0; i < 1000; ++i)
        pool->GetGameObjectById(PoolID::Coin, glm::vec3(0, 0, -150), glm::quat(1, 0, 0, 0))->SetActive(false);
    long before = Bench::HeapAllocations();
    int64_t rounds = 0;
    for (auto _ : state) {
        auto* coin = pool->GetGameObjectById(PoolID::Coin, glm::vec3(0, 0, -150), glm::quat(1, 0, 0, 0));
        coin->SetActive(false);
        ++rounds;
    }
    state.counters["allocs_per_round"] = double(Bench::HeapAllocations() - before) / double(rounds);
}
BENCHMARK(BM_PoolHandOutAndReturn);
} // namespace
