#pragma once
#include <memory>
#include <string>
#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/publisher/PublisherSdk.h"
#include "engine/runtime/EngineTypes.h"
#include "engine/runtime/Runtime.h"

// A headless engine over the test fixtures (and the game's assets behind them), with an
// in-memory preference store unless a test asks for a file.
inline std::unique_ptr<Engine::Runtime> MakeTestRuntime(Engine::RuntimeOptions options = {}) {
    Engine::RegisterEngineTypes();
    if (options.assetRoots.empty()) options.assetRoots = {TIDEWICK_FIXTURE_DIR, TIDEWICK_ASSET_DIR};
    Engine::Log::Clear();
    // Reports from tests never reach the player's own analytics log.
    static const std::string analytics =
        std::string("/tmp/tidewick-test-analytics-") + std::to_string(::getpid()) + ".jsonl";
    if (Engine::PublisherSdk::LogPath() == Engine::PublisherSdk::DefaultLogPath())
        Engine::PublisherSdk::SetLogPath(analytics);
    auto runtime = std::make_unique<Engine::Runtime>(std::move(options));
    Engine::RegisterEngineLoaders(*runtime);
    return runtime;
}
