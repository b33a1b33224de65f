/*
 * Times a whole frame of particle effects over water, from simulation to finished drawing. The one
 * benchmark opens a hidden GL context, builds its scene in code, runs untimed frames until the
 * particle count levels off, then starts the clock. Heap allocations are counted over the timed
 * loop alone, and the live particles and draws are read after it.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include <epoxy/gl.h>

#include "bench/AllocationCounter.h"
#include "bench/GlBench.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/ScreenDrawList.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/render/gl/HiddenGlContext.h"
#include "engine/runtime/EngineTypes.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"

namespace {

// One frame of effects at a phone's 540 x 960: `systems` looping emitters holding about
// `particles` particles in all, half of them blended droplets and half additive glints, over a
// rippled water plane that reads the scene's depth, simulated and drawn and finished before the
// clock stops. The draws stay at one per material however many particles there are, and a steady
// frame allocates nothing.
void BM_EffectsFrame(benchmark::State& state) {
    const int systems = static_cast<int>(state.range(0));
    const int particles = static_cast<int>(state.range(1));
    constexpr int kWidth = 540, kHeight = 960;
    Engine::RegisterEngineTypes();
    Bench::GlBench gl;
    // `Open` has already marked the benchmark skipped with its reason, so returning is enough.
    if (!gl.Open(state, kWidth, kHeight)) return;
    Engine::GlRenderer& renderer = gl.renderer;
    {
        // `gl` is declared outside this block, so the runtime and the materials are destroyed
        // while the renderer and its context still exist.
        Engine::RuntimeOptions options;
        Engine::Runtime runtime(options);
        Engine::RegisterEngineLoaders(runtime);
        Engine::SceneManager::CreateScene("EffectsBench");
        Engine::Screen::SetSize(kWidth, kHeight);

        auto* cameraObject = Engine::GameObject::Create("Main Camera");
        cameraObject->SetTag("MainCamera");
        cameraObject->transform().SetPosition({0, 8, -12});
        cameraObject->transform().SetEulerAngles({35, 0, 0});
        cameraObject->AddComponent<Engine::Camera>()->depthTextureMode = Engine::DepthTextureMode::Depth;

        // `droplet` is given no shader below and keeps what a new Material starts with.
        Engine::Material water, droplet, glow;
        water.SetShader("Water");
        water.SetColor("_ShallowColor", {0.45f, 0.78f, 0.95f, 0.15f});
        water.SetColor("_DeepColor", {0.05f, 0.36f, 0.72f, 0.8f});
        water.SetColor("_EdgeColor", {0.92f, 0.98f, 1, 0.9f});
        water.SetFloat("_WaveSpeed", 1.2f);
        water.SetFloat("_WaveScale", 0.9f);
        water.SetFloat("_WaveStrength", 0.12f);
        water.SetFloat("_EdgeWidth", 0.15f);
        glow.SetShader("Particles/Additive");
        auto* surface = Engine::GameObject::Create("Water");
        surface->transform().SetLocalScale({4, 1, 4});
        auto* plane = surface->AddComponent<Engine::MeshRenderer>();
        plane->mesh = "Plane";
        plane->SetSharedMaterial(&water);

        const float lifetime = 1.f;
        for (int i = 0; i < systems; ++i) {
            auto* go = Engine::GameObject::Create("Effect" + std::to_string(i));
            // Eight emitters to a row, 2 apart and centred on 0: i = 0 gives x = -7, i = 7 gives x
            // = 7, and i = 8 starts the next row at z = -5. A 65th would land on the first.
            go->transform().SetPosition(
                {static_cast<float>(i % 8) * 2.f - 7.f, 0.5f, static_cast<float>(i / 8 % 8) * 2.f - 7.f});
            go->transform().SetEulerAngles({-90, 0, 0});
            auto* ps = go->AddComponent<Engine::ParticleSystem>();
            ps->duration = 1;
            ps->startLifetime = lifetime;
            // Rate times lifetime is the number alive once steady: 400 particles over 8 emitters
            // is 50 a second, each living 1 s. The casts keep the fraction, as 4000 over 64 is
            // 62.5.
            ps->emissionRate = static_cast<float>(particles) / static_cast<float>(systems) / lifetime;
            // The cap is the total for all emitters, far above one emitter's share, so the rate
            // sets the count.
            ps->maxParticles = particles;
            ps->startSpeed = 1;
            ps->startSpeedMax = 3;
            ps->startSize = 0.1f;
            ps->startSizeMax = 0.2f;
            ps->sizeOverLifetime = {1, 0.3f};
            ps->colorOverLifetime = {{1, 1, 1, 1}, {1, 1, 1, 0}};
            ps->gravityModifier = 0.5f;
            ps->material = Engine::Ref<Engine::Material>(i % 2 ? &glow : &droplet);
        }
        const Engine::ScreenDrawList screen;
        // Past the first lifetime every emitter holds its steady share.
        for (int i = 0; i < 90; ++i) {
            runtime.Frame();
            renderer.RenderFrame(kWidth, kHeight, screen);
        }
        // Drains the warm-up's queued GL work, which the first timed frame would otherwise wait
        // for.
        glFinish();
        const long allocationsBefore = Bench::HeapAllocations();
        for (auto _ : state) {
            runtime.Frame();
            renderer.RenderFrame(kWidth, kHeight, screen);
            // GL calls may return before their work is done; without this wait the clock could
            // miss the drawing itself.
            glFinish();
        }
        const long allocations = Bench::HeapAllocations() - allocationsBefore;
        int alive = 0;
        for (auto* ps : Engine::Objects::FindObjectsOfType<Engine::ParticleSystem>())
            alive += ps->particleCount();
        state.counters["particles"] = alive;
        state.counters["draws"] = renderer.drawCalls();
        state.counters["allocs/frame"] =
            static_cast<double>(allocations) /
            static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    }
}

} // namespace

BENCHMARK(BM_EffectsFrame)->Args({8, 400})->Args({64, 4000})->Unit(benchmark::kMicrosecond);
