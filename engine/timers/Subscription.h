#pragma once
#include <cstdint>

namespace Engine {

// A running timer stream; disposing it stops the timer. Copies refer to the same timer, and an
// empty or already ended subscription disposes as a no-op.
class Subscription {
public:
    Subscription() = default;
    void Dispose();
    bool IsDisposed() const;
    explicit operator bool() const { return id_ != 0; }

private:
    friend class TimerScheduler;
    Subscription(uint32_t slot, uint32_t id) : slot_(slot), id_(id) {}
    uint32_t slot_ = 0;
    uint32_t id_ = 0;
};

} // namespace Engine
