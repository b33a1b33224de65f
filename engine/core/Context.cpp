/*
 * Keeps the stack of running contexts, linked through previous_, and records how a run ends.
 * Contexts must be destroyed in the reverse order of their making, or current_ is restored
 * wrongly.
 */
#include "engine/core/Context.h"

#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/core/Screen.h"

namespace Engine {

Context* Context::current_ = nullptr;

Context::Context()
    : screenWidth_(Screen::kDefaultWidth), screenHeight_(Screen::kDefaultHeight),
      screenDpi_(Screen::kDefaultDpi) {
    previous_ = current_;
    current_ = this;
}

Context::~Context() {
    // Layer state goes before the context stops being current: its destructors may still ask.
    while (!states_.empty())
        states_.pop_back();
    current_ = previous_;
}

Context& Context::Current() {
    if (!current_) throw std::logic_error("no engine runtime is running");
    return *current_;
}

// One counter serves services and states alike, so a type has the same index in both vectors of
// each context.
size_t Context::NextSlot() {
    static size_t next = 0;
    return next++;
}

void Context::SetScreenSize(int width, int height) {
    screenWidth_ = width > 0 ? width : 1;
    screenHeight_ = height > 0 ? height : 1;
}

void Context::Fail(const std::string& message) {
    Log::Error(message);
    // Later failures are logged but do not replace the first message.
    if (exitCode_ == 0) {
        exitCode_ = 1;
        failure_ = message;
    }
    quitRequested_ = true;
}

} // namespace Engine
