#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <epoxy/gl.h>

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/prefs/Preferences.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/gl/GlRenderSystem.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/render/gl/HiddenGlContext.h"
#include "engine/runtime/EngineTypes.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiDrawList.h"

#include "bench/AllocationCounter.h"
#include "bench/GlBench.h"
#include "bench/LevelPrompt.h"
#include "bench/Samples.h"
#include "game/composition/GameTypes.h"
#include "game/gameplay/Collectable.h"

namespace {

// Something on every object that draws nothing, as most of a real scene's components do.
struct RenderBenchProp : Engine::Component {};

// One windowed frame drawn through the GL render system on the machine's GL (Mesa's llvmpipe on
// the offscreen driver here), finished before the clock stops: `objects` objects in lanes of ten,
// every so many carrying a lit cube so that `renderers` of them draw, under a HUD of ten images
// and ten labels. The last argument is the frame's width in pixels (a 9:16 portrait frame): a tiny
// frame leaves mostly the cost of finding and submitting the draws, a phone-sized one adds the drawing.
void RenderFrames(benchmark::State& state, float renderScale) {
    const int objects = static_cast<int>(state.range(0));
    const int renderers = static_cast<int>(state.range(1));
    const int width = static_cast<int>(state.range(2)), height = width * 16 / 9;
    Engine::RegisterEngineTypes();
    Bench::GlBench gl;
    if (!gl.Open(state, width, height)) return;
    Engine::GlRenderer& renderer = gl.renderer;
    {
        Engine::RuntimeOptions options;
        Engine::Runtime runtime(options);
        Engine::RegisterEngineLoaders(runtime);
        Engine::SceneManager::CreateScene("RenderBench");
        Engine::Screen::SetSize(width, height);

        auto* camera = Engine::GameObject::Create("Main Camera");
        camera->SetTag("MainCamera");
        camera->transform().SetPosition({0, 0, -30});
        camera->AddComponent<Engine::Camera>();
        Engine::Material material;
        material.SetColor({0.8f, 0.4f, 0.2f, 1});
        const int every = renderers > 0 ? objects / renderers : objects + 1;
        Engine::GameObject* lane = nullptr;
        for (int i = 0; i < objects; ++i) {
            auto* go = Engine::GameObject::Create("Prop" + std::to_string(i));
            if (i % 10 == 0)
                lane = go;
            else
                go->transform().SetParent(&lane->transform(), false);
            go->AddComponent<RenderBenchProp>();
            if (i % every == 0) {
                go->transform().SetPosition({static_cast<float>(i % 40) - 20.f,
                                             static_cast<float>(i / 40 % 40) - 20.f,
                                             static_cast<float>(i % 7)});
                auto* cube = go->AddComponent<Engine::MeshRenderer>();
                cube->mesh = "Cube";
                cube->SetSharedMaterial(&material);
            }
        }
        auto* canvas = Engine::GameObject::Create("Canvas");
        canvas->AddComponent<Engine::Canvas>();
        canvas->AddComponent<Engine::RectTransform>();
        for (int i = 0; i < 10; ++i) {
            auto* item = Engine::GameObject::Create("Hud" + std::to_string(i));
            item->transform().SetParent(&canvas->transform(), false);
            auto* rect = item->AddComponent<Engine::RectTransform>();
            rect->anchorMin = rect->anchorMax = {0.5f, static_cast<float>(i) / 10.f + 0.05f};
            rect->sizeDelta = {600, 120};
            item->AddComponent<Engine::Image>()->color = {0.2f, 0.2f, 0.2f, 0.6f};
            auto* labelObject = Engine::GameObject::Create("Label" + std::to_string(i));
            labelObject->transform().SetParent(&item->transform(), false);
            auto* labelRect = labelObject->AddComponent<Engine::RectTransform>();
            labelRect->anchorMin = {0, 0};
            labelRect->anchorMax = {1, 1};
            auto* label = labelObject->AddComponent<Engine::Text>();
            label->text = "Coins " + std::to_string(i * 125);
            label->fontSize = 48;
            label->alignment = Engine::TextAnchor::MiddleCenter;
        }

        Engine::RenderSettings settings;
        settings.SetRenderScale(renderScale);
        Engine::GlRenderSystem system(&renderer, Engine::UiDrawList::Build, &settings);
        system.Render();
        glFinish();
        const long allocationsBefore = Bench::HeapAllocations();
        for (auto _ : state) {
            system.Render();
            glFinish();
        }
        const long allocations = Bench::HeapAllocations() - allocationsBefore;
        state.counters["objects"] = objects;
        state.counters["renderers"] = renderers;
        state.counters["draws"] = renderer.drawCalls();
        state.counters["allocs/frame"] =
            static_cast<double>(allocations) /
            static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    }
}

void BM_RenderFrame(benchmark::State& state) { RenderFrames(state, 1.f); }

// The same frame with the world drawn at half the window's size and stretched over it.
void BM_RenderFrameHalfScale(benchmark::State& state) { RenderFrames(state, 0.5f); }
BENCHMARK(BM_RenderFrame)
    ->Args({1000, 100, 16})
    ->Args({5000, 100, 16})
    ->Args({1000, 1000, 16})
    ->Args({1000, 100, 540})
    ->Args({1000, 1000, 540})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderFrameHalfScale)->Args({1000, 1000, 540})->Unit(benchmark::kMicrosecond);

// ---- the first level as a player sees it -------------------------------------------------------

using Clock = std::chrono::steady_clock;

constexpr int kLevelWidth = 540;
constexpr int kLevelHeight = 960;
// Frames drawn before timing, five and a half seconds at the start prompt: by then every upload,
// atlas and buffer has reached the size the view needs. Half a second was not enough (the frames
// after it still grew storage, 0.8 allocations a frame on average).
constexpr int kWarmupFrames = 330;
constexpr int kTimedFrames = 300;
constexpr const char* kIncomeLevelKey = "Incomelvl";

using Bench::Median;
using Bench::Worst;

// The window's render step inside the frame loop, finished before its clock stops, with what it
// cost and allocated kept per frame in storage made before timing.
class TimedRender final : public Engine::System {
public:
    TimedRender(Engine::GlRenderer* renderer, Engine::RenderSettings* settings)
        : renderer_(renderer), inner_(renderer, Engine::UiDrawList::Build, settings) {
        renderUs.reserve(kTimedFrames);
        rendererCpuUs.reserve(kTimedFrames);
    }
    const char* name() const override { return "TimedRender"; }
    void Render() override {
        const long before = Bench::HeapAllocations();
        const auto began = Clock::now();
        inner_.Render();
        glFinish();
        const double took = std::chrono::duration<double, std::micro>(Clock::now() - began).count();
        if (!recording) return;
        allocs += Bench::HeapAllocations() - before;
        if (renderUs.size() < renderUs.capacity()) {
            renderUs.push_back(took);
            rendererCpuUs.push_back(renderer_->frameCpuSeconds() * 1e6);
        }
    }

    bool recording = false;
    long allocs = 0;
    std::vector<double> renderUs;
    std::vector<double> rendererCpuUs;

private:
    Engine::GlRenderer* renderer_;
    Engine::GlRenderSystem inner_;
};

// The window's whole frame (logic, then the world and the UI drawn and finished) on the first
// level booted as the program boots it, waiting at its start prompt: the camera at the start of a
// round looking down the lane of coins the spawner laid at the stored Income level (the second
// argument). The first argument is the render scale in hundredths. The governor's own settings
// asset is left out, so the scale stays where the benchmark puts it.
void BM_RenderLevelFrame(benchmark::State& state) {
    const float renderScale = static_cast<float>(state.range(0)) / 100.f;
    const int income = static_cast<int>(state.range(1));
    Engine::Log::SetEcho(false);
    Engine::RegisterEngineTypes();
    Orvo::RegisterGameTypes();
    Bench::GlBench gl;
    if (!gl.Open(state, kLevelWidth, kLevelHeight)) return;
    Engine::GlRenderer& renderer = gl.renderer;
    {
        Engine::RuntimeOptions options;
        options.defaultSystems = true;
        options.seed = 7;
        Engine::Runtime runtime(options);
        Engine::RegisterEngineLoaders(runtime);
        Engine::Screen::SetSize(kLevelWidth, kLevelHeight);
        Engine::RenderSettings settings;
        settings.SetRenderScale(renderScale);
        auto* timed = runtime.AddSystem(std::make_unique<TimedRender>(&renderer, &settings));
        Engine::Preferences::SetInt(kIncomeLevelKey, income);
        runtime.Scenes().LoadNow("EmptyScene", Engine::LoadSceneMode::Single);
        for (int i = 0; i < 3000 && !Bench::LevelPromptUp(); ++i)
            runtime.Frame();
        if (!Bench::LevelPromptUp()) {
            state.SkipWithError("the first level's start prompt did not come up");
            return;
        }
        runtime.RunFrames(kWarmupFrames);
        int coins = 0;
        for (auto* c : Engine::Objects::FindObjectsOfType<Orvo::Tidewick::Collectable>())
            if (c->gameObject().activeInHierarchy() && !c->BigObject) ++coins;

        std::vector<double> frameUs;
        frameUs.reserve(kTimedFrames);
        timed->recording = true;
        const long allocationsBefore = Bench::HeapAllocations();
        for (auto _ : state) {
            const auto began = Clock::now();
            runtime.Frame();
            frameUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - began).count());
        }
        const long allocations = Bench::HeapAllocations() - allocationsBefore;
        const auto frames = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
        state.counters["coins"] = coins;
        state.counters["draws"] = renderer.drawCalls();
        state.counters["frame_median_us"] = Median(frameUs);
        state.counters["frame_worst_us"] = Worst(frameUs);
        state.counters["render_median_us"] = Median(timed->renderUs);
        state.counters["render_worst_us"] = Worst(timed->renderUs);
        state.counters["renderer_cpu_median_us"] = Median(timed->rendererCpuUs);
        state.counters["render_allocs/frame"] = static_cast<double>(timed->allocs) / frames;
        state.counters["frame_allocs/frame"] = static_cast<double>(allocations) / frames;
    }
}
BENCHMARK(BM_RenderLevelFrame)
    ->ArgNames({"scale%", "income"})
    ->Args({100, 0})
    ->Args({50, 0})
    ->Args({100, 5})
    ->Args({50, 5})
    ->Iterations(kTimedFrames)
    ->Unit(benchmark::kMicrosecond);

} // namespace
