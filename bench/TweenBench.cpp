/*
 * Times one frame's update of a thousand looping tweens and counts the heap allocations made in
 * those updates. Building the scene registers types, creates the runtime, adds the tween runner
 * and only then starts the tweens. The benchmark steps that runner directly with a fixed frame
 * time, first untimed, then in the measured loop.
 */
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "bench/AllocationCounter.h"
#include "engine/runtime/EngineTypes.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/tween/TweenRunner.h"
#include "engine/tween/Tweens.h"
#include "game/composition/GameTypes.h"

namespace {

// 1,000 tweens of the kinds the game runs most (moves, scales, turns, value fades), looping so
// they are all still running whenever the benchmark samples a frame.
struct TweenScene {
    TweenScene() {
        Engine::RegisterEngineTypes();
        Orvo::RegisterGameTypes();
        runtime = std::make_unique<Engine::Runtime>(Engine::RuntimeOptions{});
        Engine::RegisterEngineLoaders(*runtime);
        Engine::SceneManager::CreateScene("Bench");
        runner = runtime->AddSystem(std::make_unique<Engine::TweenRunner>());
        // Sized once before the loop: the value tweens keep raw pointers into this vector, so
        // growing it later would leave them dangling.
        values.resize(kTweens);
        for (int i = 0; i < kTweens; ++i) {
            auto& t = Engine::GameObject::Create("Tweened")->transform();
            float f = static_cast<float>(i);
            // Deals the four kinds out in turn, 250 of each.
            switch (i % 4) {
            case 0: Engine::Tweens::Move(t, {f, 1, 0}, 1.f).SetLoops(-1); break;
            case 1:
                Engine::Tweens::Scale(t, glm::vec3(2), 0.7f).SetLoops(-1).SetEase(Engine::Ease::OutBack);
                break;
            case 2: Engine::Tweens::LocalRotate(t, glm::vec3(0, 0, 90), 1.3f).SetLoops(-1); break;
            default: {
                float* v = &values[static_cast<size_t>(i)];
                Engine::Tweens::To([v] { return *v; }, [v](float x) { *v = x; }, 1.f, 0.9f)
                    .SetLoops(-1)
                    .OnUpdate([v] { benchmark::DoNotOptimize(*v); });
                break;
            }
            }
        }
    }
    static constexpr int kTweens = 1000;
    std::unique_ptr<Engine::Runtime> runtime;
    // Not owning: the unique_ptr that held it was moved into AddSystem.
    Engine::TweenRunner* runner = nullptr;
    std::vector<float> values;
};

void BM_Advance1000Tweens(benchmark::State& state) {
    TweenScene scene;
    // The 120 warm-up steps add up to 2 seconds, longer than the slowest tween's 1.3.
    constexpr float kFrame = 1.f / 60;
    // Warm-up: every tween has started and looped at least once, so the pool and its lists are
    // at their working size.
    for (int i = 0; i < 120; ++i)
        scene.runner->Update(kFrame);
    std::size_t before = Bench::HeapAllocations();
    for (auto _ : state)
        scene.runner->Update(kFrame);
    // Read before the counters are filled in, as adding entries to their map allocates too.
    std::size_t made = Bench::HeapAllocations() - before;
    state.counters["tweens"] = static_cast<double>(scene.runner->ActiveCount());
    // An average, so rare allocations show as a fraction: 5 over 1,000 iterations gives 0.005.
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(made) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_Advance1000Tweens)->Unit(benchmark::kMicrosecond);

} // namespace
