#pragma once
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace Engine {

// What a suspended routine waits for.
enum class WaitKind : uint8_t { NextFrame, Seconds, SecondsRealtime, EndOfFrame, Until, FixedUpdate };

struct RoutineWait {
    WaitKind kind = WaitKind::NextFrame;
    double until = 0;
    std::function<bool()> condition;
};

namespace detail {
// Routine frames come from free lists kept per size, so a routine started during play (a haptic
// pulse, the round's cast) reuses the frame of one that has ended instead of allocating.
void* AllocateRoutineFrame(std::size_t size);
void FreeRoutineFrame(void* frame, std::size_t size) noexcept;
} // namespace detail

// A routine is a C++20 coroutine that a component starts and the frame loop resumes:
//   Routine Fade() { co_await WaitForSeconds{0.5f}; ... }
class Routine {
public:
    struct promise_type {
        RoutineWait wait;
        std::exception_ptr failure;

        static void* operator new(std::size_t size) { return detail::AllocateRoutineFrame(size); }
        static void operator delete(void* frame, std::size_t size) noexcept {
            detail::FreeRoutineFrame(frame, size);
        }

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { failure = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    ~Routine() {
        if (handle_) handle_.destroy();
    }
    Handle Release() { return std::exchange(handle_, {}); }

private:
    Handle handle_;
};

// Identifies a running routine so it can be stopped; 0 is "none".
struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(RoutineHandle a, RoutineHandle b) { return a.id == b.id; }
};

namespace detail {
struct WaitAwaiter {
    RoutineWait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept { h.promise().wait = std::move(wait); }
    void await_resume() const noexcept {}
};
double CurrentGameTime();
double CurrentRealTime();
} // namespace detail

// Resumes on the first frame whose game time is at or past now + seconds.
struct WaitForSeconds {
    float seconds;
    detail::WaitAwaiter operator co_await() const {
        return {{WaitKind::Seconds, detail::CurrentGameTime() + seconds, {}}};
    }
};
struct WaitForSecondsRealtime {
    float seconds;
    detail::WaitAwaiter operator co_await() const {
        return {{WaitKind::SecondsRealtime, detail::CurrentRealTime() + seconds, {}}};
    }
};
struct NextFrame {
    detail::WaitAwaiter operator co_await() const { return {{WaitKind::NextFrame, 0, {}}}; }
};
struct WaitForEndOfFrame {
    detail::WaitAwaiter operator co_await() const { return {{WaitKind::EndOfFrame, 0, {}}}; }
};
struct WaitForFixedUpdate {
    detail::WaitAwaiter operator co_await() const { return {{WaitKind::FixedUpdate, 0, {}}}; }
};
// Resumes on the first frame in which the condition holds (tested once per frame).
struct WaitUntil {
    std::function<bool()> condition;
    detail::WaitAwaiter operator co_await() const { return {{WaitKind::Until, 0, condition}}; }
};

} // namespace Engine
