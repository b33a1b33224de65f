#include "engine/tween/TweenRunner.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <numbers>
#include <string>

#include "engine/core/Context.h"
#include "engine/core/Log.h"

namespace Engine {
namespace {

// Frame lengths do not add up to a round duration in floating point (fifty physics steps of
// 0.02 come to a hair under one second), so a tween ends on the step that brings it within this
// much of its duration instead of one step late.
constexpr double kEndTolerance = 1e-6;

template <class T> T Lerp(const T& a, const T& b, float p) {
    // This form gives exactly `a` at 0 and exactly `b` at 1, which a + (b - a) * p does not.
    return a * (1.f - p) + b * p;
}
} // namespace

namespace {
// Tweens a level has running at once, with room to spare; made up front so that the first round's
// tweens allocate nothing. Past this the pool grows.
constexpr uint32_t kInitialSlots = 128;
} // namespace

TweenRunner::TweenRunner() {
    slots_.resize(kInitialSlots);
    active_.reserve(kInitialSlots);
    free_.reserve(kInitialSlots);
    // Handed out from the lowest slot up, as a pool grown one slot at a time would.
    for (uint32_t slot = kInitialSlots; slot-- > 0;)
        free_.push_back(slot);
}

TweenRunner::~TweenRunner() = default;

TweenRunner* TweenRunner::Current() {
    Context* context = Context::TryCurrent();
    return context ? context->Get<TweenRunner>() : nullptr;
}

Tween TweenRunner::Create(Kind kind, Record*& record) {
    uint32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = static_cast<uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    Record& r = slots_[slot];
    uint32_t generation = r.generation;
    r = Record{};
    r.generation = generation;
    r.alive = true;
    r.kind = kind;
    active_.push_back(slot);
    record = &r;
    return Tween(slot, generation);
}

TweenRunner::Record* TweenRunner::Find(const Tween& tween) {
    if (tween.generation_ == 0 || tween.slot_ >= slots_.size()) return nullptr;
    Record& r = slots_[tween.slot_];
    return r.alive && r.generation == tween.generation_ ? &r : nullptr;
}

size_t TweenRunner::ActiveCount() const {
    size_t n = 0;
    for (uint32_t slot : active_)
        if (slots_[slot].alive) ++n;
    return n;
}

void TweenRunner::FixedStep(float dt) { Tick(TweenUpdate::Physics, dt); }
void TweenRunner::Update(float dt) { Tick(TweenUpdate::Frame, dt); }

void TweenRunner::Shutdown() {
    for (uint32_t slot : active_)
        if (slots_[slot].alive) Finish(slots_[slot], false);
    Sweep();
}

void TweenRunner::Tick(TweenUpdate update, float dt) {
    // Tweens made by callbacks during this walk are appended past `n` and first move next tick.
    size_t n = active_.size();
    for (size_t i = 0; i < n; ++i) {
        Record& r = slots_[active_[i]];
        if (r.alive && r.update == update) Advance(r, dt);
    }
    Sweep();
}

void TweenRunner::Advance(Record& r, float dt) {
    if (TargetLost(r)) {
        Finish(r, false);
        return;
    }
    r.elapsed += dt;
    if (!r.started) {
        if (r.elapsed < 0) return;
        Begin(r);
    }
    uint32_t generation = r.generation;
    float progress;
    if (r.elapsed + kEndTolerance >= r.duration) {
        bool lastLoop = r.loops >= 0 && r.loopsDone + 1 >= r.loops;
        if (lastLoop) {
            Apply(r, 1.f);
            Call(r.onUpdate, "OnUpdate");
            if (r.alive && r.generation == generation) Finish(r, true);
            return;
        }
        ++r.loopsDone;
        r.elapsed = r.duration > 0 ? std::fmod(std::max(0.0, r.elapsed - r.duration), r.duration) : 0;
    }
    progress = r.duration > 0 ? EvaluateEase(r.ease, static_cast<float>(r.elapsed / r.duration)) : 1.f;
    Apply(r, progress);
    Call(r.onUpdate, "OnUpdate");
}

void TweenRunner::Begin(Record& r) {
    r.started = true;
    switch (r.kind) {
    case Kind::Move:
    case Kind::Jump: r.from = r.target->position(); break;
    case Kind::LocalMove: r.from = r.target->localPosition(); break;
    case Kind::Rotate: r.fromRotation = r.target->rotation(); break;
    case Kind::LocalRotate: r.fromRotation = r.target->localRotation(); break;
    case Kind::Scale:
    case Kind::PunchScale: r.from = r.target->localScale(); break;
    case Kind::Float: r.fromValue = r.getFloat(); break;
    case Kind::Vec3: r.from = r.getVec3(); break;
    }
}

void TweenRunner::Apply(Record& r, float p) {
    switch (r.kind) {
    case Kind::Move: r.target->SetPosition(Lerp(r.from, r.to, p)); break;
    case Kind::LocalMove: r.target->SetLocalPosition(Lerp(r.from, r.to, p)); break;
    case Kind::Rotate:
        r.target->SetRotation(p == 1.f ? r.toRotation : Nlerp(r.fromRotation, r.toRotation, p));
        break;
    case Kind::LocalRotate:
        r.target->SetLocalRotation(p == 1.f ? r.toRotation : Nlerp(r.fromRotation, r.toRotation, p));
        break;
    case Kind::Scale: r.target->SetLocalScale(Lerp(r.from, r.to, p)); break;
    case Kind::Jump: {
        glm::vec3 position = Lerp(r.from, r.to, p);
        // Each jump is one parabola 4f(1 - f) over its share of the progress; at the end f is
        // exactly 0, so the tween lands on its target.
        float along = std::clamp(p, 0.f, 1.f) * static_cast<float>(r.jumps);
        float f = along - std::floor(along);
        position.y += r.jumpPower * 4.f * f * (1.f - f);
        r.target->SetPosition(position);
        break;
    }
    case Kind::PunchScale: {
        // A sine that dies away linearly; elasticity scales the swings past the start, so 0 gives
        // a punch that only ever grows. `to` holds the punch.
        float wave = std::sin(p * static_cast<float>(r.vibrato) * std::numbers::pi_v<float>);
        if (wave < 0) wave *= r.elasticity;
        r.target->SetLocalScale(r.from + r.to * ((1.f - p) * wave));
        break;
    }
    case Kind::Float: r.setFloat(Lerp(r.fromValue, r.toValue, p)); break;
    case Kind::Vec3: r.setVec3(Lerp(r.from, r.to, p)); break;
    }
}

bool TweenRunner::TargetLost(const Record& r) const {
    return (r.hasTarget && !r.target) || (r.hasLink && !r.link);
}

void TweenRunner::Kill(const Tween& tween, bool complete) {
    Record* r = Find(tween);
    if (!r) return;
    if (complete && !TargetLost(*r)) {
        if (!r->started) Begin(*r);
        Apply(*r, 1.f);
        Finish(*r, true);
    } else {
        Finish(*r, false);
    }
}

int TweenRunner::KillTweensOf(const Transform& target, bool complete) {
    int killed = 0;
    // Completing may start new tweens (on this target too); they are left running.
    size_t n = active_.size();
    for (size_t i = 0; i < n; ++i) {
        uint32_t slot = active_[i];
        Record& r = slots_[slot];
        if (!r.alive || r.target.Get() != &target) continue;
        Kill(Tween(slot, r.generation), complete);
        ++killed;
    }
    return killed;
}

void TweenRunner::Finish(Record& r, bool callComplete) {
    // The record is marked dead before OnComplete runs, so the callback sees its tween as over
    // and a Kill from inside it does nothing. The slot itself is only reused after the sweep, so
    // the callback's own function object stays alive while it runs.
    r.alive = false;
    if (++r.generation == 0) r.generation = 1;
    if (callComplete) Call(r.onComplete, "OnComplete");
}

void TweenRunner::Sweep() {
    size_t kept = 0;
    for (uint32_t slot : active_) {
        Record& r = slots_[slot];
        if (r.alive) {
            active_[kept++] = slot;
            continue;
        }
        r.onUpdate = nullptr;
        r.onComplete = nullptr;
        r.getFloat = nullptr;
        r.setFloat = nullptr;
        r.getVec3 = nullptr;
        r.setVec3 = nullptr;
        r.target.Reset();
        r.link.Reset();
        free_.push_back(slot);
    }
    active_.resize(kept);
}

void TweenRunner::Call(InlineFunction<void()>& callback, const char* what) {
    if (!callback) return;
    try {
        callback();
    } catch (const std::exception& e) {
        Log::Error(std::string("Exception in a tween's ") + what + ": " + e.what());
    }
}

} // namespace Engine
