#include "engine/timers/Observable.h"

#include "engine/core/Context.h"
#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"

namespace Engine {
namespace {
// Subscriptions may outlive the engine that ran them; then there is nothing left to end.
TimerScheduler* RunningTimers() {
    Context* c = Context::TryCurrent();
    return c ? c->Get<TimerScheduler>() : nullptr;
}
} // namespace

void Subscription::Dispose() {
    if (TimerScheduler* timers = RunningTimers(); id_ && timers) timers->Dispose(*this);
}

bool Subscription::IsDisposed() const {
    TimerScheduler* timers = RunningTimers();
    return !id_ || !timers || timers->IsDisposed(*this);
}

Observable Observable::Timer(float seconds, TimerSchedule schedule) {
    Observable o;
    o.kind_ = Kind::Timer;
    o.period_ = seconds;
    o.schedule_ = schedule;
    return o;
}

Observable Observable::Interval(float seconds, TimerSchedule schedule) {
    Observable o;
    o.kind_ = Kind::Interval;
    o.period_ = seconds;
    o.schedule_ = schedule;
    return o;
}

Observable Observable::EveryUpdate() {
    Observable o;
    o.kind_ = Kind::EveryFrame;
    return o;
}

Observable Observable::EveryFixedUpdate() {
    Observable o;
    o.kind_ = Kind::EveryFrame;
    o.schedule_ = TimerSchedule::Physics;
    return o;
}

Observable& Observable::Take(int64_t count) {
    take_ = count;
    return *this;
}

Observable& Observable::TakeUntilDisable(Component* component) {
    untilDisable_ = Ref<Component>(component);
    hasDisableBound_ = true;
    return *this;
}

Observable& Observable::TakeUntilDestroy(GameObject* object) {
    untilDestroy_ = Ref<GameObject>(object);
    hasDestroyBound_ = true;
    return *this;
}

Observable& Observable::TakeUntilDestroy(Component* component) {
    return TakeUntilDestroy(component ? &component->gameObject() : nullptr);
}

Subscription Observable::Subscribe(InlineFunction<void(int64_t)> onNext, InlineFunction<void()> onCompleted) {
    return Context::Current().Get<TimerScheduler>()->Add(*this, std::move(onNext), std::move(onCompleted));
}

namespace {
// Timers a level has running at once, with room to spare; made up front so that the first round's
// timers allocate nothing. Past this the pool grows.
constexpr uint32_t kInitialSlots = 64;
} // namespace

TimerScheduler::TimerScheduler() {
    slots_.resize(kInitialSlots);
    free_.reserve(kInitialSlots);
    // Handed out from the lowest slot up, as slots appended one at a time would be: timers tick in
    // slot order.
    for (uint32_t slot = kInitialSlots; slot-- > 0;)
        free_.push_back(slot);
}

Subscription TimerScheduler::Add(const Observable& o, InlineFunction<void(int64_t)> onNext,
                                 InlineFunction<void()> onCompleted) {
    uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    Slot& s = slots_[index];
    s.id = nextId_++;
    if (nextId_ == 0) nextId_ = 1;
    s.kind = o.kind_;
    s.schedule = o.schedule_;
    s.period = o.period_;
    s.elapsed = 0;
    s.remaining = o.take_;
    s.ticks = 0;
    s.untilDisable = o.untilDisable_;
    s.untilDestroy = o.untilDestroy_;
    s.hasDisableBound = o.hasDisableBound_;
    s.hasDestroyBound = o.hasDestroyBound_;
    s.disableEpoch = o.untilDisable_ ? o.untilDisable_->disableEpoch() : 0;
    s.bornInTick = tickSerial_;
    s.onNext = std::move(onNext);
    s.onCompleted = std::move(onCompleted);
    Subscription sub(index, s.id);
    // A stream bound to something already gone, or limited to nothing, ends before it starts.
    if (s.remaining == 0 || BoundEnded(s)) Free(index, s.remaining == 0);
    return sub;
}

bool TimerScheduler::BoundEnded(const Slot& s) const {
    if (s.hasDisableBound) {
        // Enabled and in an active object rather than isActiveAndEnabled: a stream subscribed in
        // Awake is bound to a component whose OnEnable is still to come.
        Component* c = s.untilDisable.Get();
        if (!c || !c->enabled() || !c->gameObject().activeInHierarchy() ||
            c->disableEpoch() != s.disableEpoch)
            return true;
    }
    if (s.hasDestroyBound && !s.untilDestroy) return true;
    return false;
}

void TimerScheduler::Free(uint32_t index, bool complete) {
    Slot& s = slots_[index];
    if (!s.id) return;
    s.id = 0;
    auto done = std::move(s.onCompleted);
    s.onNext = nullptr;
    s.onCompleted = nullptr;
    s.untilDisable.Reset();
    s.untilDestroy.Reset();
    free_.push_back(index);
    if (complete && done) done();
}

void TimerScheduler::Dispose(const Subscription& sub) {
    if (sub.slot_ < slots_.size() && slots_[sub.slot_].id == sub.id_) Free(sub.slot_, false);
}

bool TimerScheduler::IsDisposed(const Subscription& sub) const {
    return !(sub.slot_ < slots_.size() && slots_[sub.slot_].id == sub.id_);
}

size_t TimerScheduler::ActiveCount() const { return slots_.size() - free_.size(); }

void TimerScheduler::TickFrame(float dt, int64_t frameCount) { Tick(TimerSchedule::Frame, dt, frameCount); }
void TimerScheduler::TickPhysics(float dt) { Tick(TimerSchedule::Physics, dt, 0); }

void TimerScheduler::Tick(TimerSchedule schedule, float dt, int64_t frameCount) {
    // Streams subscribed during this tick start counting from the next one, also when they took
    // a freed slot that the walk has yet to reach.
    uint64_t serial = ++tickSerial_;
    size_t n = slots_.size();
    for (size_t i = 0; i < n; ++i) {
        Slot& s = slots_[i];
        if (!s.id || s.schedule != schedule || s.bornInTick == serial) continue;
        uint32_t id = s.id;
        if (BoundEnded(s)) {
            Free(static_cast<uint32_t>(i), true);
            continue;
        }
        bool fire = false;
        int64_t value = 0;
        if (s.kind == Observable::Kind::EveryFrame) {
            fire = true;
            value = schedule == TimerSchedule::Frame ? frameCount : s.ticks;
        } else {
            s.elapsed += dt;
            if (s.elapsed + 1e-6 >= s.period) {
                fire = true;
                value = s.ticks;
                // At most one tick per frame: the remainder is kept but never adds up to a burst.
                s.elapsed -= s.period;
                if (s.elapsed >= s.period) s.elapsed = 0;
                if (s.elapsed < 0) s.elapsed = 0;
            }
        }
        if (!fire) continue;
        ++s.ticks;
        bool last = s.kind == Observable::Kind::Timer;
        if (s.remaining > 0 && --s.remaining == 0) last = true;
        // The callback runs from a local copy: it may dispose its own stream, which must not
        // destroy the closure while it runs.
        auto callback = std::move(s.onNext);
        try {
            if (callback) callback(value);
        } catch (const std::exception& e) {
            Log::Error(std::string("Exception in a timer: ") + e.what());
        }
        // The callback may have disposed this stream, or disposed it and the slot was reused.
        Slot& after = slots_[i];
        if (after.id != id) continue;
        after.onNext = std::move(callback);
        if (last) Free(static_cast<uint32_t>(i), true);
    }
}

} // namespace Engine
