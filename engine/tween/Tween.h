#pragma once
#include <cstdint>

#include "engine/core/InlineFunction.h"
#include "engine/tween/Ease.h"

namespace Engine {

class Object;

// Which clock a tween follows: game frames, or physics steps (for tweens that move bodies the
// physics world must see at its own pace).
enum class TweenUpdate { Frame, Physics };

// A handle to a running tween: a slot in the TweenRunner's pool and the generation the slot had
// when the tween was made, so a handle to a finished tween never reaches the tween that reuses
// its slot. Copy it freely; the default handle refers to nothing.
//
// The settings return the handle, so they chain: Tweens::Move(t, p, 0.3f).SetEase(Ease::OutBack).
// They are meant for the moment of creation; the tween reads them when it starts.
class Tween {
public:
    Tween() = default;

    bool IsActive() const;
    // Stops the tween where it is; with `complete` it first jumps to its end value and calls
    // OnComplete. Safe from inside the tween's own callbacks.
    void Kill(bool complete = false) const;

    Tween SetEase(Ease ease) const;
    Tween SetDelay(float seconds) const;
    Tween SetUpdate(TweenUpdate update) const;
    // Plays the tween `loops` times from its start values; -1 repeats until killed.
    Tween SetLoops(int loops) const;
    // The tween also ends quietly when `link` is destroyed (value tweens whose setter reaches
    // into an object).
    Tween SetLink(Object* link) const;
    // A callback whose captures fit in an InlineFunction is stored without allocating.
    Tween OnUpdate(InlineFunction<void()> callback) const;
    Tween OnComplete(InlineFunction<void()> callback) const;

    friend bool operator==(const Tween&, const Tween&) = default;

private:
    friend class TweenRunner;
    Tween(uint32_t slot, uint32_t generation) : slot_(slot), generation_(generation) {}

    uint32_t slot_ = 0;
    // 0 never names a live tween.
    uint32_t generation_ = 0;
};

} // namespace Engine
