#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

#include <epoxy/gl.h>

#include "engine/core/Screen.h"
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
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiDrawList.h"

#include "bench/AllocationCounter.h"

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
    std::string why;
    auto context = Engine::HiddenGlContext::Create(width, height, &why);
    if (!context) {
        state.SkipWithError(("no GL 3.3 context: " + why).c_str());
        return;
    }
    Engine::RegisterEngineTypes();
    Engine::GlRenderer renderer;
    if (!renderer.Initialize()) {
        state.SkipWithError(renderer.lastError().c_str());
        return;
    }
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

} // namespace
