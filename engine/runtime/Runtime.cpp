#include "engine/runtime/Runtime.h"

#include <cstdio>
#include <memory>
#include <new>
#include <stdexcept>

#include "engine/core/HookCall.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/files/AssetDatabase.h"
#include "engine/files/SceneFileSource.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/routines/RoutineScheduler.h"
#include "engine/runtime/EngineSystems.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneLoop.h"
#include "engine/scene/SceneManager.h"
#include "engine/timers/Observable.h"

namespace Engine {
namespace {
// Each runtime keeps its own context current while it lives, so the runtime behind the current
// context is the current runtime.
Runtime* RuntimeOf(Context* context) { return context ? context->Get<Runtime>() : nullptr; }

// The teardown of the largest world the file limits allow (20000 pooled copies) lists about a
// million objects at most.
constexpr size_t kTeardownReserveBytes = 8u << 20;
} // namespace

Runtime::Runtime(RuntimeOptions options)
    : options_(std::move(options)), teardownReserve_(new char[kTeardownReserveBytes]) {
    if (options_.assetRoots.empty()) options_.assetRoots.push_back(TIDEWICK_ASSET_DIR);
    context_.Set<Runtime>(this);
    context_.SetHeadless(options_.headless);
    Random::InitState(options_.seed);
    previousWarningSink_ = PreferenceStore::WarningSink();
    // The store's warnings are the player's (progress cannot be saved, a damaged file was moved
    // aside): they reach standard error even when the log is not echoed there.
    PreferenceStore::WarningSink() = [](const std::string& w) {
        Log::Warning(w);
        if (!Log::Echo()) std::fprintf(stderr, "warning: %s\n", w.c_str());
    };
    Own(prefs_, PreferenceStore::Open(options_.prefsPath));
    Own(assets_, std::make_unique<AssetDatabase>(options_.assetRoots));
    Own<SceneSource>(sceneSource_, std::make_unique<SceneFileSource>());
    Own(loop_, std::make_unique<SceneLoop>());
    Own(scenes_, std::make_unique<SceneManager>(options_.assetRoots));
    Own(routines_, std::make_unique<RoutineScheduler>());
    Own(timers_, std::make_unique<TimerScheduler>());
    if (!options_.defaultSystems) return;
    try {
        AddDefaultSystems(*this);
    } catch (...) {
        // A system that fails to start (a damaged settings file) leaves the constructor, and the
        // list would free its systems first to last: the later ones, which lean on the earlier,
        // go first here, as they do in the destructor.
        while (!systems_.empty())
            systems_.pop_back();
        PreferenceStore::WarningSink() = previousWarningSink_;
        throw;
    }
}

Runtime::~Runtime() {
    teardownReserve_.reset();
    // The application is quitting: every live component hears it once, before anything is torn
    // down, so it can tell a quit from an ordinary deactivation.
    // The list of who hears it is made in one allocation that may fail: a run ending because memory
    // ran out must still end with its message, and a throw from a destructor would abort it. Without
    // the list, components hear it where they stand.
    size_t count = 0;
    Objects::ForEachObject(true, [&](GameObject& go) {
        count += go.components().size();
        return false;
    });
    const auto tell = [](Component* c) { CallHook("OnApplicationQuit", c, [c] { c->OnApplicationQuit(); }); };
    if (std::unique_ptr<Ref<Component>[]> quitting(new (std::nothrow) Ref<Component>[count]); quitting) {
        size_t n = 0;
        Objects::ForEachObject(true, [&](GameObject& go) {
            for (auto& c : go.components())
                if (n < count) quitting[n++] = c.get();
            return false;
        });
        for (size_t i = 0; i < n; ++i)
            if (Component* c = quitting[i].Get()) tell(c);
    } else {
        Objects::ForEachObject(true, [&](GameObject& go) {
            for (auto& c : go.components())
                tell(c.get());
            return false;
        });
    }
    for (auto& s : systems_)
        s->Shutdown();
    scenes_->UnloadAll();
    routines_.reset();
    timers_.reset();
    scenes_.reset();
    // Later systems lean on earlier ones (the UI on input), so they go first.
    while (!systems_.empty())
        systems_.pop_back();
    loop_.reset();
    sceneSource_.reset();
    assets_.reset();
    prefs_.reset();
    PreferenceStore::WarningSink() = previousWarningSink_;
}

Runtime& Runtime::Current() {
    Runtime* runtime = RuntimeOf(Context::TryCurrent());
    if (!runtime) throw std::logic_error("no engine runtime is running");
    return *runtime;
}

bool Runtime::Exists() { return RuntimeOf(Context::TryCurrent()) != nullptr; }

void Runtime::FixedStep() {
    TimeState& time = context_.clock();
    float dt = time.fixedDeltaTime;
    time.inFixedStep = true;
    loop_->RunPendingStarts();
    loop_->RunHook(HookSlot::FixedUpdate);
    routines_->ResumeFixed();
    timers_->TickPhysics(dt);
    for (auto& s : systems_)
        s->FixedStep(dt);
    for (auto& s : systems_)
        s->PhysicsStep(dt);
    time.fixedTime += dt;
    time.inFixedStep = false;
}

void Runtime::Frame(float realDelta) {
    TimeState& time = context_.clock();
    float unscaled = realDelta < 0 ? options_.headlessFrameTime : realDelta;
    if (unscaled > Time::kMaxFrameTime) unscaled = Time::kMaxFrameTime;
    time.unscaledDeltaTime = unscaled;
    time.unscaledTime += unscaled;
    time.deltaTime = unscaled * time.timeScale;
    time.time += time.deltaTime;
    ++time.frameCount;

    for (auto& s : systems_)
        s->BeginFrame();

    // Fixed steps catch game time up with the fixed clock; a tiny epsilon keeps a frame of exactly
    // one step from being counted as just under it.
    time.accumulator += time.deltaTime;
    while (time.accumulator + 1e-9 >= time.fixedDeltaTime) {
        time.accumulator -= time.fixedDeltaTime;
        FixedStep();
    }

    loop_->RunPendingStarts();
    loop_->RunHook(HookSlot::Update);
    timers_->TickFrame(time.deltaTime, time.frameCount);
    routines_->ResumeFrame(time.time, time.unscaledTime);
    for (auto& s : systems_)
        s->Update(time.deltaTime);
    loop_->RunHook(HookSlot::LateUpdate);

    for (auto& s : systems_)
        s->Render();
    routines_->ResumeEndOfFrame();
    loop_->ProcessDestroys();
    scenes_->ProcessPending();
    for (auto& s : systems_)
        s->EndFrame();
}

void Runtime::RunFrames(int count) {
    for (int i = 0; i < count && !quitRequested(); ++i)
        Frame();
}

void Runtime::RunFor(float seconds) {
    double end = context_.clock().time + seconds - 1e-6;
    while (context_.clock().time < end && !quitRequested())
        Frame();
}

} // namespace Engine
