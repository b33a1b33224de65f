#pragma once
#include <cstdint>
#include <deque>
#include <vector>

#include "engine/core/InlineFunction.h"
#include "engine/core/Ref.h"
#include "engine/timers/Subscription.h"

namespace Engine {

class Component;
class GameObject;

// Which clock a timer follows: game frames (scaled game time) or physics steps (the fixed step).
enum class TimerSchedule { Frame, Physics };

// A description of a timer stream, in the style of reactive streams:
//   Observable::Interval(0.5f).TakeUntilDisable(this).Subscribe([](int64_t n) { ... });
// Nothing runs until Subscribe. A stream whose period is shorter than a frame ticks at most once
// per frame (or per physics step).
class Observable {
public:
    // One tick after `seconds`, then complete.
    static Observable Timer(float seconds, TimerSchedule schedule = TimerSchedule::Frame);
    // A tick every `seconds`, the first after `seconds`.
    static Observable Interval(float seconds, TimerSchedule schedule = TimerSchedule::Frame);
    // A tick every frame; the value is the frame count.
    static Observable EveryUpdate();
    // A tick every physics step.
    static Observable EveryFixedUpdate();

    Observable& Take(int64_t count);
    // Ends when the component is disabled (or its object deactivated or destroyed).
    Observable& TakeUntilDisable(Component* component);
    // Ends when the object (or the component's object) is destroyed.
    Observable& TakeUntilDestroy(GameObject* object);
    Observable& TakeUntilDestroy(Component* component);

    // Callbacks whose captures fit in an InlineFunction are stored without allocating.
    Subscription Subscribe(InlineFunction<void(int64_t)> onNext, InlineFunction<void()> onCompleted = {});

private:
    friend class TimerScheduler;
    enum class Kind : uint8_t { Timer, Interval, EveryFrame };
    Kind kind_ = Kind::Timer;
    TimerSchedule schedule_ = TimerSchedule::Frame;
    float period_ = 0;
    int64_t take_ = -1;
    Ref<Component> untilDisable_;
    Ref<GameObject> untilDestroy_;
    bool hasDisableBound_ = false;
    bool hasDestroyBound_ = false;
};

// Runs every subscribed timer. Slots are reused, so a warmed-up scheduler allocates nothing per
// tick.
class TimerScheduler {
public:
    TimerScheduler();
    Subscription Add(const Observable& stream, InlineFunction<void(int64_t)> onNext,
                     InlineFunction<void()> onCompleted);
    void Dispose(const Subscription& s);
    bool IsDisposed(const Subscription& s) const;
    size_t ActiveCount() const;

    void TickFrame(float dt, int64_t frameCount);
    void TickPhysics(float dt);

private:
    struct Slot {
        uint32_t id = 0; // 0: free
        Observable::Kind kind{};
        TimerSchedule schedule{};
        float period = 0;
        double elapsed = 0;
        int64_t remaining = -1;
        int64_t ticks = 0;
        Ref<Component> untilDisable;
        Ref<GameObject> untilDestroy;
        bool hasDisableBound = false;
        bool hasDestroyBound = false;
        uint32_t disableEpoch = 0;
        // The tick during which the stream was subscribed; it starts counting from the next one.
        uint64_t bornInTick = 0;
        InlineFunction<void(int64_t)> onNext;
        InlineFunction<void()> onCompleted;
    };
    void Tick(TimerSchedule schedule, float dt, int64_t frameCount);
    bool BoundEnded(const Slot& s) const;
    void Free(uint32_t index, bool complete);

    // A deque keeps slots in place while a callback subscribes more streams.
    std::deque<Slot> slots_;
    std::vector<uint32_t> free_;
    uint32_t nextId_ = 1;
    uint64_t tickSerial_ = 0;
};

} // namespace Engine
