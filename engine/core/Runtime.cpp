/*
 * Owns the engine's services and drives the frame loop. Frame() scales the frame length, runs the
 * fixed steps that have come due, then pending Starts, Update, timers, routines, LateUpdate,
 * rendering, queued destroys and pending scene work. Enabling a component puts it in the hook
 * lists and the Start queue; queued Starts and destroys are held as Refs, so a target destroyed
 * meanwhile is skipped. A std::exception from a component callback is logged and the loop goes on,
 * while Quit() and Fail() set a flag that RunFrames() and RunFor() check between frames.
 */
#include "engine/core/Runtime.h"

#include <stdexcept>

#include "engine/audio/AudioSystem.h"
#include "engine/core/EngineSystems.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/files/AssetDatabase.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/render/RenderAssets.h"
#include "engine/routines/RoutineScheduler.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneManager.h"
#include "engine/timers/Observable.h"

namespace Engine {
namespace {
Runtime* current = nullptr;
}

Runtime::Runtime(RuntimeOptions options) : options_(std::move(options)) {
    if (options_.assetRoots.empty()) options_.assetRoots.push_back(TIDEWICK_ASSET_DIR);
    // Runtimes may nest: the newest one answers Current(), and its destructor hands that role back
    // to the one before, so they must end in reverse order of creation.
    previous_ = current;
    current = this;
    Random::InitState(options_.seed);
    previousWarningSink_ = PreferenceStore::WarningSink();
    PreferenceStore::WarningSink() = [](const std::string& w) { Log::Warning(w); };
    prefs_ = PreferenceStore::Open(options_.prefsPath);
    assets_ = std::make_unique<AssetDatabase>(options_.assetRoots);
    RegisterRenderAssetLoaders(*assets_);
    RegisterAudioAssetLoaders(*assets_);
    scenes_ = std::make_unique<SceneManager>(options_.assetRoots);
    routines_ = std::make_unique<RoutineScheduler>();
    timers_ = std::make_unique<TimerScheduler>();
    if (options_.defaultSystems) AddDefaultSystems(*this);
}

Runtime::~Runtime() {
    // The application is quitting: every live component hears it once, before anything is torn
    // down, so it can tell a quit from an ordinary deactivation.
    std::vector<Ref<Component>> quitting;
    Objects::ForEachObject(true, [&](GameObject& go) {
        for (auto& c : go.components()) quitting.emplace_back(c.get());
        return false;
    });
    // The Refs were collected first, so a handler that destroys other components neither disturbs
    // the walk nor leaves a dangling pointer here.
    for (auto& ref : quitting)
        if (Component* c = ref.Get()) {
            try {
                c->OnApplicationQuit();
            } catch (const std::exception& e) {
                ReportFailure("OnApplicationQuit", c, e);
            }
        }
    for (auto& s : systems_) s->Shutdown();
    // The schedulers and the asset database still exist here, so components torn down with their
    // scenes can reach them through Current().
    scenes_->UnloadAll();
    routines_.reset();
    timers_.reset();
    scenes_.reset();
    // Later systems lean on earlier ones (the UI on input), so they go first.
    while (!systems_.empty()) systems_.pop_back();
    assets_.reset();
    prefs_.reset();
    PreferenceStore::WarningSink() = previousWarningSink_;
    current = previous_;
}

Runtime& Runtime::Current() {
    if (!current) throw std::logic_error("no engine runtime is running");
    return *current;
}

bool Runtime::Exists() { return current != nullptr; }

void Runtime::ReportFailure(const char* where, const Component* c, const std::exception& e) {
    Log::Error(std::string("Exception in ") + where + " of " + (c ? c->ToString() : std::string("?")) + ": " +
               e.what());
}

void Runtime::Fail(const std::string& message) {
    Log::Error(message);
    // The first failure keeps its message and exit code; later ones are only logged.
    if (exitCode_ == 0) {
        exitCode_ = 1;
        failure_ = message;
    }
    quitRequested_ = true;
}

void Runtime::OnComponentEnabled(Component* c) {
    static constexpr uint8_t kMiss[3] = {1, 2, 4};
    // A set bit in hookMissing_ keeps the component out of that list: with the value 2, slot 1
    // (Update) is skipped while FixedUpdate and LateUpdate are joined.
    for (int slot = 0; slot < 3; ++slot)
        if (!(c->hookMissing_ & kMiss[slot])) hooks_[slot].Add(c);
    // Disabling and enabling again before Start has run must not queue it twice.
    if (!c->started_ && !c->startQueued_) {
        c->startQueued_ = true;
        pendingStarts_.emplace_back(c);
    }
}

void Runtime::OnComponentDisabled(Component* c) {
    for (auto& h : hooks_) h.Remove(c);
}

void Runtime::QueueDestroy(GameObject* object) {
    if (object->destroyQueued_) return;
    object->destroyQueued_ = true;
    destroyObjects_.emplace_back(object);
}

void Runtime::QueueDestroy(Component* component) { destroyComponents_.emplace_back(component); }

void Runtime::RunPendingStarts() {
    if (pendingStarts_.empty()) return;
    // Starts queued by these Starts wait for the next pass, as components created in Start do.
    std::vector<Ref<Component>> batch;
    batch.swap(pendingStarts_);
    for (auto& ref : batch) {
        Component* c = ref.Get();
        if (!c) continue;
        if (!c->isActiveAndEnabled()) {
            // Disabled before its first frame: Start waits for the next enable.
            c->startQueued_ = false;
            continue;
        }
        c->startQueued_ = false;
        // Marked before the call, so a Start that throws is logged and not tried again, even when
        // the component is enabled again.
        c->started_ = true;
        try {
            c->Start();
        } catch (const std::exception& e) {
            ReportFailure("Start", c, e);
        }
    }
}

void Runtime::FixedStep() {
    float dt = time_.fixedDeltaTime;
    time_.inFixedStep = true;
    RunPendingStarts();
    hooks_[kFixedUpdate].ForEach([](Component* c) {
        try {
            c->FixedUpdate();
        } catch (const std::exception& e) {
            ReportFailure("FixedUpdate", c, e);
        }
    });
    routines_->ResumeFixed();
    timers_->TickPhysics(dt);
    for (auto& s : systems_) s->FixedStep(dt);
    for (auto& s : systems_) s->PhysicsStep(dt);
    time_.fixedTime += dt;
    time_.inFixedStep = false;
}

void Runtime::Frame(float realDelta) {
    float unscaled = realDelta < 0 ? options_.headlessFrameTime : realDelta;
    // The cap applies before scaling: at timeScale 1 a one-second stall counts as about 0.333 s,
    // which is 16 or 17 fixed steps of 0.02 s.
    if (unscaled > Time::kMaxFrameTime) unscaled = Time::kMaxFrameTime;
    time_.unscaledDeltaTime = unscaled;
    time_.unscaledTime += unscaled;
    time_.deltaTime = unscaled * time_.timeScale;
    time_.time += time_.deltaTime;
    ++time_.frameCount;

    for (auto& s : systems_) s->BeginFrame();

    // Fixed steps catch game time up with the fixed clock; a tiny epsilon keeps a frame of exactly
    // one step from being counted as just under it.
    time_.accumulator += time_.deltaTime;
    // The remainder carries over to the next frame. With frames of 1/60 s and steps of 0.02 s, the
    // first frame runs no step and the next five run one each.
    while (time_.accumulator + 1e-9 >= time_.fixedDeltaTime) {
        time_.accumulator -= time_.fixedDeltaTime;
        FixedStep();
    }

    RunPendingStarts();
    hooks_[kUpdate].ForEach([](Component* c) {
        try {
            c->Update();
        } catch (const std::exception& e) {
            ReportFailure("Update", c, e);
        }
    });
    timers_->TickFrame(time_.deltaTime, time_.frameCount);
    routines_->ResumeFrame(time_.time, time_.unscaledTime);
    for (auto& s : systems_) s->Update(time_.deltaTime);
    hooks_[kLateUpdate].ForEach([](Component* c) {
        try {
            c->LateUpdate();
        } catch (const std::exception& e) {
            ReportFailure("LateUpdate", c, e);
        }
    });

    for (auto& s : systems_) s->Render();
    routines_->ResumeEndOfFrame();
    ProcessDestroys();
    scenes_->ProcessPending();
    for (auto& s : systems_) s->EndFrame();
}

void Runtime::ProcessDestroys() {
    // Destroying something may queue further destroys, so passes repeat until both queues are
    // empty. Each pass walks a queue moved out of its member, because a push during the walk could
    // reallocate the vector.
    while (!destroyComponents_.empty() || !destroyObjects_.empty()) {
        auto comps = std::move(destroyComponents_);
        destroyComponents_.clear();
        for (auto& ref : comps)
            if (Component* c = ref.Get()) Objects::DestroyImmediate(c);
        auto objs = std::move(destroyObjects_);
        destroyObjects_.clear();
        for (auto& ref : objs)
            if (GameObject* g = ref.Get()) g->DestroyNow();
    }
}

void Runtime::RunFrames(int count) {
    for (int i = 0; i < count && !quitRequested_; ++i) Frame();
}

void Runtime::RunFor(float seconds) {
    // The margin absorbs rounding in the summed frame lengths, which could otherwise cost one more
    // frame. The seconds are scaled: at timeScale 0.5, one second takes about 120 frames of 1/60
    // s.
    double end = time_.time + seconds - 1e-6;
    while (time_.time < end && !quitRequested_) Frame();
}

} // namespace Engine
