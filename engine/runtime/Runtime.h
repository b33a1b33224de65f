#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Context.h"
#include "engine/core/System.h"
#include "engine/core/Time.h"

namespace Engine {

class SceneManager;
class SceneLoop;
class SceneSource;
class AssetDatabase;
class RoutineScheduler;
class TimerScheduler;
class PreferenceStore;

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

// The composition root: it builds one running engine from the layers (clock, scenes, files,
// routines, timers, preferences and the systems of the frame loop), puts each into the engine's
// Context, and runs the frame loop. Layers never include it; they read their Context slot. The
// program and the tests register the engine's and the game's types and the asset loaders
// themselves, once a runtime exists (see EngineTypes.h).
class Runtime {
public:
    explicit Runtime(RuntimeOptions options);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The runtime whose context is current; throws std::logic_error when none is running.
    static Runtime& Current();
    static bool Exists();

    const RuntimeOptions& options() const { return options_; }
    bool headless() const { return options_.headless; }
    Context& context() { return context_; }

    // One frame of the loop; `realDelta` < 0 means the fixed headless frame length.
    void Frame(float realDelta = -1.f);
    void RunFrames(int count);
    // Runs frames until `seconds` of game time have passed.
    void RunFor(float seconds);

    SceneManager& Scenes() { return *scenes_; }
    SceneLoop& Loop() { return *loop_; }
    AssetDatabase& Assets() { return *assets_; }
    RoutineScheduler& Routines() { return *routines_; }
    TimerScheduler& Timers() { return *timers_; }
    PreferenceStore& Prefs() { return *prefs_; }
    TimeState& Clock() { return context_.clock(); }

    // Systems join the frame loop in the order they are added, and take their type's slot in the
    // context, which is how their layer's facade finds them.
    template <class T> T* AddSystem(std::unique_ptr<T> system) {
        T* raw = system.get();
        systems_.push_back(std::move(system));
        context_.Set<T>(raw);
        return raw;
    }
    template <class T> T* GetSystem() const { return context_.Get<T>(); }

    void Quit() { context_.Quit(); }
    bool quitRequested() const { return context_.quitRequested(); }

    bool startingUp() const { return context_.startingUp(); }
    void EndStartup() { context_.EndStartup(); }
    void Fail(const std::string& message) { context_.Fail(message); }
    int exitCode() const { return context_.exitCode(); }
    const std::string& failure() const { return context_.failure(); }

private:
    void FixedStep();
    template <class T> void Own(std::unique_ptr<T>& slot, std::unique_ptr<T> service) {
        slot = std::move(service);
        context_.Set<T>(slot.get());
    }

    // First member: every other part is built inside this context and torn down before it ends.
    Context context_;
    RuntimeOptions options_;
    std::unique_ptr<PreferenceStore> prefs_;
    std::unique_ptr<AssetDatabase> assets_;
    std::unique_ptr<SceneSource> sceneSource_;
    std::unique_ptr<SceneLoop> loop_;
    std::unique_ptr<SceneManager> scenes_;
    std::unique_ptr<RoutineScheduler> routines_;
    std::unique_ptr<TimerScheduler> timers_;
    std::vector<std::unique_ptr<System>> systems_;
    std::function<void(const std::string&)> previousWarningSink_;
    // Room kept back for the teardown: a run that ends because memory ran out still has to walk
    // and free its objects, whose lists need a little memory, and a throw from the destructor would
    // abort the program before it could report why. Its pages are never touched until freed.
    std::unique_ptr<char[]> teardownReserve_;
};

} // namespace Engine
