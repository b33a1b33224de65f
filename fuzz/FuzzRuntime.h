#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/core/FileError.h"
#include "engine/core/Log.h"
#include "engine/files/JsonFile.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/runtime/EngineTypes.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/SceneManager.h"
#include "game/composition/GameTypes.h"

namespace Fuzz {

// One headless engine with the game's types over the real assets, built on the first input and kept
// for the whole run: building it per input would spend the run on start-up instead of the reader.
inline Engine::Runtime& SharedRuntime() {
    static std::unique_ptr<Engine::Runtime> runtime = [] {
        Engine::Log::SetEcho(false);
        Engine::PreferenceStore::WarningSink() = {};
        Engine::RegisterEngineTypes();
        Orvo::RegisterGameTypes();
        Engine::RuntimeOptions options;
        options.assetRoots = {TIDEWICK_ASSET_DIR};
        auto made = std::make_unique<Engine::Runtime>(std::move(options));
        Engine::RegisterEngineLoaders(*made);
        // Unloading the last scene is refused, so a scene that outlives every input holds the place.
        Engine::SceneManager::CreateScene("FuzzBase");
        return made;
    }();
    // The log would otherwise grow by every warning of every input.
    Engine::Log::Clear();
    return *runtime;
}

// A folder of this process for files an input is written to; in memory where the system has such
// a folder, since the store syncs every write and a disk would slow the run tenfold.
inline const std::filesystem::path& ScratchFolder() {
    static const std::filesystem::path folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::error_code ignored;
        std::filesystem::path base = tmp && *tmp                                          ? tmp
                                     : std::filesystem::is_directory("/dev/shm", ignored) ? "/dev/shm"
                                                                                          : "/tmp";
        auto made = base / ("tidewick-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(made);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(ScratchFolder(), ignored);
        });
        return made;
    }();
    return folder;
}

inline std::string Text(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Readers must turn every fault of their input into a FileError; any other exception escapes the
// target and libFuzzer reports it as a crash, together with the input that raised it.
template <class F> void ExpectOnlyFileErrors(F&& read) {
    try {
        read();
    } catch (const Engine::FileError&) {
    }
}

} // namespace Fuzz
