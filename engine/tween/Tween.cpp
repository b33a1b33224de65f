/*
 * Forwards handle calls to the current TweenRunner, which owns the tween's state. Each setting
 * looks the record up afresh, writes to it and returns the same handle. Without a runner, or once
 * the tween has ended, the calls change nothing.
 */
#include "engine/tween/Tween.h"

#include "engine/core/Object.h"
#include "engine/tween/TweenRunner.h"

namespace Engine {
namespace {
TweenRunner::Record* Lookup(const Tween& tween) {
    TweenRunner* runner = TweenRunner::Current();
    return runner ? runner->Find(tween) : nullptr;
}
} // namespace

bool Tween::IsActive() const { return Lookup(*this) != nullptr; }

void Tween::Kill(bool complete) const {
    if (TweenRunner* runner = TweenRunner::Current()) runner->Kill(*this, complete);
}

Tween Tween::SetEase(Ease ease) const {
    if (auto* r = Lookup(*this)) r->ease = ease;
    return *this;
}

Tween Tween::SetDelay(float seconds) const {
    // The delay is the stretch of negative time before the tween starts.
    if (auto* r = Lookup(*this); r && !r->started) {
        // A delay of 0.5 starts at -0.5, and Advance holds the tween until the sum reaches 0. Once
        // started, a write here would rewind it.
        r->elapsed = -static_cast<double>(seconds);
    }
    return *this;
}

Tween Tween::SetUpdate(TweenUpdate update) const {
    if (auto* r = Lookup(*this)) r->update = update;
    return *this;
}

Tween Tween::SetLoops(int loops) const {
    // Any negative count repeats, since Advance looks for a last loop only from 0 up.
    if (auto* r = Lookup(*this)) r->loops = loops == 0 ? 1 : loops;
    return *this;
}

Tween Tween::SetLink(Object* link) const {
    if (auto* r = Lookup(*this)) {
        r->link = Ref<Object>(link);
        // Tells a destroyed link from one never set; both read as null.
        r->hasLink = link != nullptr;
    }
    return *this;
}

Tween Tween::OnUpdate(InlineFunction<void()> callback) const {
    if (auto* r = Lookup(*this)) r->onUpdate = std::move(callback);
    return *this;
}

Tween Tween::OnComplete(InlineFunction<void()> callback) const {
    if (auto* r = Lookup(*this)) r->onComplete = std::move(callback);
    return *this;
}

} // namespace Engine
