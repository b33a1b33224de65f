#pragma once
#include <cstdint>
#include <deque>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/InlineFunction.h"
#include "engine/core/Ref.h"
#include "engine/core/System.h"
#include "engine/scene/Transform.h"
#include "engine/tween/Tween.h"

namespace Engine {

// Advances every tween: frame tweens after the frame's Update and routines, physics-step tweens
// once per fixed step. Tween records live in a pool of slots that are reused, and callbacks are
// stored once when a tween is made, so a warmed-up runner allocates nothing per frame.
class TweenRunner final : public System {
public:
    enum class Kind : uint8_t { Move, LocalMove, Rotate, LocalRotate, Scale, Jump, PunchScale, Float, Vec3 };

    // One tween's state. The factories in Tweens fill it; the runner owns it.
    struct Record {
        uint32_t generation = 1;
        bool alive = false;
        bool started = false;
        Kind kind = Kind::Float;
        TweenUpdate update = TweenUpdate::Frame;
        Ease ease = Ease::Unset;
        float duration = 0;
        // Seconds into the current loop; double so that many small steps still add up to the
        // duration on the step that should end the tween.
        double elapsed = 0;
        int loops = 1;
        int loopsDone = 0;

        Ref<Transform> target;
        bool hasTarget = false;
        Ref<Object> link;
        bool hasLink = false;

        glm::vec3 from{0}, to{0};
        glm::quat fromRotation{1, 0, 0, 0}, toRotation{1, 0, 0, 0};
        float fromValue = 0, toValue = 0;
        float jumpPower = 0;
        int jumps = 1;
        int vibrato = 10;
        float elasticity = 1;

        InlineFunction<float()> getFloat;
        InlineFunction<void(float)> setFloat;
        InlineFunction<glm::vec3()> getVec3;
        InlineFunction<void(const glm::vec3&)> setVec3;
        InlineFunction<void()> onUpdate;
        InlineFunction<void()> onComplete;
    };

    TweenRunner();
    ~TweenRunner() override;
    TweenRunner(const TweenRunner&) = delete;
    TweenRunner& operator=(const TweenRunner&) = delete;

    // The runner made last; null once it is gone.
    static TweenRunner* Current();

    const char* name() const override { return "TweenRunner"; }
    void FixedStep(float dt) override;
    void Update(float dt) override;
    void Shutdown() override;

    // A fresh record of the given kind, and the handle that names it.
    Tween Create(Kind kind, Record*& record);
    // The live record a handle names, or null.
    Record* Find(const Tween& tween);
    void Kill(const Tween& tween, bool complete);
    // Kills every tween on `target`; returns how many there were.
    int KillTweensOf(const Transform& target, bool complete);
    size_t ActiveCount() const;

private:
    void Tick(TweenUpdate update, float dt);
    void Advance(Record& r, float dt);
    void Begin(Record& r);
    void Apply(Record& r, float progress);
    bool TargetLost(const Record& r) const;
    void Finish(Record& r, bool callComplete);
    void Sweep();
    void Call(InlineFunction<void()>& callback, const char* what);

    // A deque keeps records in place while callbacks make more tweens.
    std::deque<Record> slots_;
    std::vector<uint32_t> active_;
    std::vector<uint32_t> free_;
};

} // namespace Engine
