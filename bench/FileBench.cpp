#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/files/FieldVisitor.h"
#include "engine/runtime/EngineTypes.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"

namespace fs = std::filesystem;

namespace {

// Refers to another root of the scene, so the load resolves one scene reference per root.
struct BenchLink : Engine::Component {
    Engine::Ref<Engine::GameObject> next;
    void VisitFields(Engine::FieldVisitor& v) override { v.Field("next", next); }
};

// N roots, each referring to the next, and one more root with N children: wide in both ways a
// scene file can be.
fs::path WriteWideScene(int n) {
    fs::path root = fs::temp_directory_path() / ("tidewick-file-bench-" + std::to_string(::getpid()));
    fs::create_directories(root / "Scenes");
    nlohmann::json objects = nlohmann::json::array();
    for (int i = 0; i < n; ++i)
        objects.push_back(
            {{"name", "Root" + std::to_string(i)},
             {"components", {{{"type", "FileBenchLink"}, {"next", "Root" + std::to_string((i + 1) % n)}}}}});
    nlohmann::json children = nlohmann::json::array();
    for (int i = 0; i < n; ++i)
        children.push_back({{"name", "Child" + std::to_string(i)}});
    objects.push_back({{"name", "Wide"}, {"children", children}});
    std::ofstream(root / "Scenes" / "FileBenchWide.scene.json")
        << nlohmann::json{{"objects", objects}}.dump();
    return root;
}

// Building a scene of N linked roots and an object of N children; the time per object should stay
// flat as N grows (a search per object would make it grow with N).
void BM_LoadWideScene(benchmark::State& state) {
    Engine::RegisterEngineTypes();
    Engine::TypeRegistry::Component<BenchLink>("FileBenchLink");
    const int n = static_cast<int>(state.range(0));
    fs::path root = WriteWideScene(n);
    {
        Engine::RuntimeOptions o;
        o.assetRoots = {root.string()};
        Engine::Runtime rt(o);
        Engine::RegisterEngineLoaders(rt);
        for (auto _ : state) {
            Engine::Scene* scene = rt.Scenes().LoadNow("FileBenchWide", Engine::LoadSceneMode::Additive);
            benchmark::DoNotOptimize(scene);
            state.PauseTiming();
            Engine::SceneManager::UnloadScene(scene);
            state.ResumeTiming();
        }
        state.SetItemsProcessed(state.iterations() * 2 * n);
    }
    fs::remove_all(root);
}
// Up to 4,000: a scene file holds at most 4,096 components, and each root carries one.
BENCHMARK(BM_LoadWideScene)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

} // namespace
