#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/AutoplaySession.h"
#include "app/CommandLine.h"
#include "app/InvariantChecker.h"
#include "engine/core/FileError.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/input/InputSystem.h"
#include "engine/input/ScriptedInput.h"
#include "engine/platform/AssetFolders.h"
#include "engine/platform/Window.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/publisher/PublisherSdk.h"
#include "engine/render/ParticleSystem.h"
#include "engine/runtime/EngineTypes.h"
#include "engine/runtime/Runtime.h"
#include "engine/runtime/WindowHabits.h"
#include "engine/runtime/WindowRenderer.h"
#include "engine/runtime/WindowedLoop.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/DebugOverlay.h"
#include "engine/ui/UiDrawList.h"
#include "game/composition/GameTypes.h"

namespace {
// The game starts in the empty scene, whose start-up clean-up brings in the manager scene.
constexpr const char* kStartScene = "EmptyScene";
} // namespace

int main(int argc, char** argv) {
    std::string error;
    auto cl = CommandLine::Parse(argc, argv, error);
    if (!cl) {
        std::fprintf(stderr, "tidewick: %s\n%s", error.c_str(), CommandLine::Usage());
        return 2;
    }
    if (cl->help) {
        std::fputs(CommandLine::Usage(), stdout);
        return 0;
    }
    Engine::Log::SetEcho(cl->log);
    Engine::RegisterEngineTypes();
    Orvo::RegisterGameTypes();
    std::string assetError;
    std::vector<std::string> assetRoots =
        Engine::AssetFolders::Resolve(Engine::AssetFolders::OfThisProcess(), assetError);
    if (assetRoots.empty()) {
        std::fprintf(stderr, "tidewick: %s\n", assetError.c_str());
        return 1;
    }

    // Declared before the runtime so they outlive it, the window longest: the renderer frees its
    // GL objects while the context is still there.
    std::unique_ptr<Engine::Window> window;
    std::unique_ptr<Engine::WindowRenderer> renderer;
    const std::string prefsPath =
        cl->prefsPath.empty() ? Engine::PreferenceStore::DefaultPath() : cl->prefsPath;
    if (!cl->headless) {
        Engine::WindowOptions windowOptions;
        if (cl->width > 0) windowOptions.width = cl->width;
        if (cl->height > 0) windowOptions.height = cl->height;
        if (cl->width <= 0 || cl->height <= 0) {
            // The window opens before the runtime and its store: a look in the file, closed again.
            auto store = Engine::PreferenceStore::Open(prefsPath);
            if (store)
                Engine::WindowHabits::ApplyRememberedSize(*store, cl->width > 0, cl->height > 0,
                                                          windowOptions);
        }
        std::string reason;
        window = Engine::Window::TryOpen(windowOptions, reason);
        if (!window) {
            std::fprintf(stderr, "tidewick: no display: running headless (%s)\n", reason.c_str());
            if (!cl->screenshotPath.empty() || !cl->screenshotsAt.empty()) {
                std::fputs("tidewick: screenshots need the window\n", stderr);
                return 2;
            }
        } else if (!(renderer = Engine::WindowRenderer::Create(*window, reason))) {
            std::fprintf(stderr, "tidewick: %s\n", reason.c_str());
            return 1;
        }
    }

    Engine::RuntimeOptions options;
    options.assetRoots = std::move(assetRoots);
    options.headless = !window;
    options.seed = cl->seed;
    options.defaultSystems = true;
    options.prefsPath = prefsPath;
    if (!cl->analyticsPath.empty()) Engine::PublisherSdk::SetLogPath(cl->analyticsPath);
    // Everything start-up builds is inside the error handling: building the runtime already reads
    // files (the physics settings), and a broken one must end the run with its name, not an abort.
    std::unique_ptr<Engine::Runtime> built;
    App::AutoplaySession* autoplay = nullptr;
    App::InvariantChecker* checker = nullptr;
    try {
        built = std::make_unique<Engine::Runtime>(options);
        Engine::Runtime& runtime = *built;
        Engine::RegisterEngineLoaders(runtime);
        Engine::DebugOverlay::SetEnabled(cl->debugOverlay);
        if (window) {
            window->PublishScreen();
        } else {
            // Without a window nothing draws the effects, and their particles affect nothing else.
            Engine::ParticleSystem::SetSimulated(false);
            // Headless the screen is the window's default one (or the size asked for), so an input
            // file recorded in either mode lands its taps on the same places in the other.
            const Engine::WindowOptions defaults;
            Engine::Screen::SetSize(cl->width > 0 ? cl->width : defaults.width,
                                    cl->height > 0 ? cl->height : defaults.height);
        }
        // The world and the UI drawn over it meet here, above both layers.
        if (renderer) renderer->Attach(runtime, Engine::UiDrawList::Build);
        autoplay = App::AutoplaySession::Attach(runtime, *cl);
        checker = App::InvariantChecker::Attach(runtime, *cl);
        if (!cl->inputPath.empty())
            Engine::InputSystem::Current()->SetScript(Engine::ScriptedInput::Load(cl->inputPath));
        runtime.Scenes().LoadNow(kStartScene, Engine::LoadSceneMode::Single);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tidewick: %s\n", e.what());
        return 1;
    }
    Engine::Runtime& runtime = *built;
    if (window) {
        std::string screenshotError;
        Engine::WindowedLoop::LastFrameHook screenshot;
        if (!cl->screenshotPath.empty())
            screenshot = [&] { renderer->WriteScreenshot(cl->screenshotPath, screenshotError); };
        Engine::WindowedLoop loop(runtime, *window);
        if (!cl->screenshotsAt.empty() || cl->pauseAt > 0) {
            // Pictures of given moments: the frames must mean the same game time on any machine.
            if (!cl->screenshotsAt.empty()) loop.SetFixedFrameTime(1.f / 60.f);
            loop.SetFrameHook([&](int64_t frame) {
                for (const CommandLine::TimedScreenshot& shot : cl->screenshotsAt)
                    if (shot.frame == frame && screenshotError.empty())
                        renderer->WriteScreenshot(shot.path, screenshotError);
                if (frame == cl->pauseAt) loop.Pause();
            });
        }
        const int64_t ran = loop.Run(cl->frames, screenshot);
        // A picture asked for after the run's last frame was never taken; saying nothing would
        // pass a missing picture off as taken.
        for (const CommandLine::TimedScreenshot& shot : cl->screenshotsAt)
            if (shot.frame > ran && screenshotError.empty())
                screenshotError = "the run ended after frame " + std::to_string(ran) + ", before frame " +
                                  std::to_string(shot.frame) + " of --screenshot-at " +
                                  std::to_string(shot.frame) + ":" + shot.path +
                                  "; the picture was not taken";
        if (!screenshotError.empty()) {
            std::fprintf(stderr, "tidewick: %s\n", screenshotError.c_str());
            return 1;
        }
    } else {
        for (int64_t frame = 0; cl->frames < 0 || frame < cl->frames; ++frame) {
            runtime.Frame();
            if (runtime.quitRequested()) break;
        }
    }
    const int autoplayCode = autoplay ? autoplay->Finish() : 0;
    const int checkCode = checker ? checker->Finish() : 0;
    if (checkCode != 0) return checkCode;
    if (runtime.exitCode() != 0) {
        std::fprintf(stderr, "tidewick: %s\n", runtime.failure().c_str());
        return runtime.exitCode();
    }
    return autoplayCode;
}
