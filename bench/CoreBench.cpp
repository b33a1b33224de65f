#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/core/TypeRegistry.h"
#include "engine/files/FieldVisitor.h"
#include "engine/runtime/EngineTypes.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneLoop.h"
#include "engine/scene/SceneManager.h"

namespace fs = std::filesystem;

namespace {

// A component with a few fields of the usual kinds, so the load reads real field data.
struct BenchFloater : Engine::Component {
    float speed = 0;
    int coins = 0;
    glm::vec3 drift{0};
    std::string label;
    void VisitFields(Engine::FieldVisitor& v) override {
        v.Field("speed", speed);
        v.Field("coins", coins);
        v.Field("drift", drift);
        v.Field("label", label);
    }
};

// Overrides no per-frame hook: after its first frame the loop should not visit it at all.
struct BenchIdle : Engine::Component {
    int woken = 0;
    void Awake() override { ++woken; }
};

// 100 roots of 10 objects each (a root and nine children), every one with a posed transform and a
// component with fields.
fs::path WriteThousandObjectScene() {
    fs::path root = fs::temp_directory_path() / ("tidewick-core-bench-" + std::to_string(::getpid()));
    fs::create_directories(root / "Scenes");
    nlohmann::json objects = nlohmann::json::array();
    for (int r = 0; r < 100; ++r) {
        auto make = [](const std::string& name, int i) {
            return nlohmann::json{{"name", name},
                                  {"position", {i * 0.5, 0, -i * 0.25}},
                                  {"rotation", {0, i % 360, 0}},
                                  {"components",
                                   {{{"type", "CoreBenchFloater"},
                                     {"speed", 1.5 + i},
                                     {"coins", i},
                                     {"drift", {0.1, 0.2, 0.3}},
                                     {"label", "floater " + std::to_string(i)}}}}};
        };
        nlohmann::json rootObject = make("Lane" + std::to_string(r), r);
        nlohmann::json children = nlohmann::json::array();
        for (int c = 0; c < 9; ++c)
            children.push_back(make("Coin" + std::to_string(c), r * 10 + c));
        rootObject["children"] = children;
        objects.push_back(rootObject);
    }
    std::ofstream(root / "Scenes" / "CoreBench1000.scene.json")
        << nlohmann::json{{"objects", objects}}.dump();
    return root;
}

// Building and waking a scene file of 1,000 objects through the scene manager.
void BM_LoadSceneOf1000Objects(benchmark::State& state) {
    Engine::RegisterEngineTypes();
    Engine::TypeRegistry::Component<BenchFloater>("CoreBenchFloater");
    fs::path root = WriteThousandObjectScene();
    {
        Engine::RuntimeOptions o;
        o.assetRoots = {root.string()};
        Engine::Runtime rt(o);
        Engine::RegisterEngineLoaders(rt);
        for (auto _ : state) {
            Engine::Scene* scene = rt.Scenes().LoadNow("CoreBench1000", Engine::LoadSceneMode::Additive);
            benchmark::DoNotOptimize(scene);
            state.PauseTiming();
            Engine::SceneManager::UnloadScene(scene);
            state.ResumeTiming();
        }
        state.counters["objects"] = 1000;
    }
    fs::remove_all(root);
}
BENCHMARK(BM_LoadSceneOf1000Objects)->Unit(benchmark::kMillisecond);

// One headless frame with N objects whose components override no per-frame hook; the cost over
// the empty frame (N = 0) is what those objects add.
void BM_FrameOfIdleObjects(benchmark::State& state) {
    Engine::RegisterEngineTypes();
    Engine::RuntimeOptions o;
    Engine::Runtime rt(o);
    Engine::RegisterEngineLoaders(rt);
    Engine::SceneManager::CreateScene("Bench");
    for (int64_t i = 0; i < state.range(0); ++i)
        Engine::GameObject::Create("Idle")->AddComponent<BenchIdle>();
    // The first frames take each component off the hook lists it does not use.
    rt.RunFrames(3);
    for (auto _ : state)
        rt.Frame();
    state.counters["objects"] = static_cast<double>(state.range(0));
    state.counters["hooked"] = static_cast<double>(rt.Loop().HookCount(Engine::HookSlot::Update));
}
BENCHMARK(BM_FrameOfIdleObjects)->Arg(0)->Arg(1000)->Unit(benchmark::kNanosecond);

} // namespace
