#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/HookList.h"
#include "engine/core/Ref.h"
#include "engine/core/System.h"
#include "engine/core/Time.h"

namespace Engine {

class SceneManager;
class AssetDatabase;
class RoutineScheduler;
class TimerScheduler;
class PreferenceStore;
class Component;
class GameObject;

struct RuntimeOptions {
    // Folders searched in order for scenes, templates and assets.
    std::vector<std::string> assetRoots;
    bool headless = true;
    uint64_t seed = 1;
    // Headless frames have this fixed length.
    float headlessFrameTime = 1.0f / 60.0f;
    // ":memory:" keeps preferences for this run only.
    std::string prefsPath = ":memory:";
    // The engine's layers (audio, UI overlay, ...) join the frame loop; engine unit tests that
    // add only the systems they exercise turn this off.
    bool defaultSystems = false;
};

// The running engine: clocks, scenes, assets, routines, timers, preferences and the systems of
// the frame loop. One exists at a time; game code reaches it through the static facades
// (Time, SceneManager, Objects...), which forward to Runtime::Current().
class Runtime {
public:
    explicit Runtime(RuntimeOptions options);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    static Runtime& Current();
    static bool Exists();

    const RuntimeOptions& options() const { return options_; }
    bool headless() const { return options_.headless; }

    // One frame of the loop; `realDelta` < 0 means the fixed headless frame length.
    void Frame(float realDelta = -1.f);
    void RunFrames(int count);
    // Runs frames until `seconds` of game time have passed.
    void RunFor(float seconds);

    SceneManager& Scenes() { return *scenes_; }
    AssetDatabase& Assets() { return *assets_; }
    RoutineScheduler& Routines() { return *routines_; }
    TimerScheduler& Timers() { return *timers_; }
    PreferenceStore& Prefs() { return *prefs_; }
    TimeState& Clock() { return time_; }

    template <class T> T* AddSystem(std::unique_ptr<T> system) {
        T* raw = system.get();
        systems_.push_back(std::move(system));
        return raw;
    }
    template <class T> T* GetSystem() const {
        for (auto& s : systems_)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }

    void Quit() { quitRequested_ = true; }
    bool QuitRequested() const { return quitRequested_; }

    // Start-up lasts until the game says its first level is in. A broken file or a failed
    // manager during start-up ends the program with its message; later it only ends that load.
    bool startingUp() const { return startingUp_; }
    void EndStartup() { startingUp_ = false; }
    // Stops the run with a non-zero exit code; the program prints the message.
    void Fail(const std::string& message);
    int exitCode() const { return exitCode_; }
    const std::string& failure() const { return failure_; }

    // Lifecycle plumbing used by GameObject and Component.
    void OnComponentEnabled(Component* c);
    void OnComponentDisabled(Component* c);
    void QueueDestroy(GameObject* object);
    void QueueDestroy(Component* component);
    HookList& Hooks(int slot) { return hooks_[slot]; }
    // Objects whose Awake or OnEnable threw: the failure is logged and the object goes on.
    static void ReportFailure(const char* where, const Component* c, const std::exception& e);

    enum HookSlot { kFixedUpdate = 0, kUpdate = 1, kLateUpdate = 2 };

private:
    void RunPendingStarts();
    void ProcessDestroys();
    void FixedStep();

    RuntimeOptions options_;
    TimeState time_;
    std::unique_ptr<PreferenceStore> prefs_;
    std::unique_ptr<AssetDatabase> assets_;
    std::unique_ptr<SceneManager> scenes_;
    std::unique_ptr<RoutineScheduler> routines_;
    std::unique_ptr<TimerScheduler> timers_;
    std::vector<std::unique_ptr<System>> systems_;
    HookList hooks_[3] = {HookList(0), HookList(1), HookList(2)};
    std::vector<Ref<Component>> pendingStarts_;
    std::vector<Ref<GameObject>> destroyObjects_;
    std::vector<Ref<Component>> destroyComponents_;
    bool quitRequested_ = false;
    bool startingUp_ = true;
    int exitCode_ = 0;
    std::string failure_;
    Runtime* previous_ = nullptr;
    std::function<void(const std::string&)> previousWarningSink_;
};

} // namespace Engine
