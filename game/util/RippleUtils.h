/*
 * Runs a plain function once after a delay or repeatedly at an interval. Each method moves the
 * action into a lambda that drops the stream's int64_t value, and the overloads that take an
 * object also end the stream when that object is destroyed.
 */
#pragma once
#include <functional>

#include "engine/scene/GameObject.h"
#include "engine/timers/Observable.h"

namespace Orvo::Utility {

// Thin wrappers over the timer streams; each returns the subscription, whose Dispose stops it.
class RippleUtils {
public:
    // The action must not be empty: calling an empty std::function throws.
    static Engine::Subscription Delay(float second, std::function<void()> action) {
        return Engine::Observable::Timer(second).Subscribe([a = std::move(action)](int64_t) { a(); });
    }
    static Engine::Subscription Interval(float second, std::function<void()> action) {
        return Engine::Observable::Interval(second).Subscribe([a = std::move(action)](int64_t) { a(); });
    }
    // Suits an action that uses obj, since the stream does not outlive it.
    static Engine::Subscription Delay(float second, std::function<void()> action, Engine::GameObject* obj) {
        return Engine::Observable::Timer(second).TakeUntilDestroy(obj).Subscribe(
            [a = std::move(action)](int64_t) { a(); });
    }
    static Engine::Subscription Interval(float second, std::function<void()> action,
                                         Engine::GameObject* obj) {
        return Engine::Observable::Interval(second).TakeUntilDestroy(obj).Subscribe(
            [a = std::move(action)](int64_t) { a(); });
    }
};

} // namespace Orvo::Utility
