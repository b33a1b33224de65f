#pragma once
#include <functional>
#include <string>

namespace Engine {

// A scene load or unload that finishes on a later frame. isDone turns true once the work has been
// done; a failed load is done too, with its error set.
class AsyncOperation {
public:
    bool isDone() const { return done_; }
    float progress() const { return done_ ? 1.f : 0.f; }
    const std::string& error() const { return error_; }
    bool failed() const { return !error_.empty(); }

private:
    friend class SceneManager;
    bool done_ = false;
    std::string error_;
};

} // namespace Engine
