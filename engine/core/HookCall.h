#pragma once
#include <exception>

namespace Engine {

class Object;

// Logs "Exception in <hook> of <object>: <what>"; the object and the frame loop go on.
void ReportHookFailure(const char* hook, const Object* target, const std::exception& error);

// Every call from the engine into game code (a component hook, a routine step, a delayed method,
// a trigger callback) goes through here, so one throwing object never stops the loop and every
// failure is reported the same way.
template <class F> void CallHook(const char* hook, const Object* target, F&& call) noexcept {
    try {
        call();
    } catch (const std::exception& error) {
        ReportHookFailure(hook, target, error);
    }
}

} // namespace Engine
