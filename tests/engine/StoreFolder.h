#pragma once
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/prefs/PreferenceStore.h"

// A fixture base for tests of store files: a fresh folder of its own under the system's temporary
// folder (named by `prefix`, the process and a random number, so parallel runs never meet), and the
// store's warnings kept in `warnings` instead of printed. Both are undone after the test.
template <class Base> class StoreFolder : public Base {
protected:
    explicit StoreFolder(const char* prefix) : prefix_(prefix) {}

    void SetUp() override {
        savedSink_ = Engine::PreferenceStore::WarningSink();
        Engine::PreferenceStore::WarningSink() = [this](const std::string& text) {
            warnings.push_back(text);
        };
        std::random_device random;
        dir = std::filesystem::temp_directory_path() /
              (prefix_ + std::to_string(getpid()) + "-" + std::to_string(random()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        Engine::PreferenceStore::WarningSink() = savedSink_;
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    std::filesystem::path dir;
    std::vector<std::string> warnings;

private:
    std::string prefix_;
    Engine::PreferenceStore::WarningFunction savedSink_;
};
