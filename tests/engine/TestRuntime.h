#pragma once
#include <memory>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "game/core/GameTypes.h"

// A headless engine over the test fixtures (and the game's assets behind them), with an
// in-memory preference store unless a test asks for a file.
inline std::unique_ptr<Engine::Runtime> MakeTestRuntime(Engine::RuntimeOptions options = {}) {
    Orvo::RegisterGameTypes();
    if (options.assetRoots.empty()) options.assetRoots = {TIDEWICK_FIXTURE_DIR, TIDEWICK_ASSET_DIR};
    Engine::Log::Clear();
    return std::make_unique<Engine::Runtime>(std::move(options));
}
