#pragma once

namespace Engine {

// A layer of the engine that takes part in the frame loop (physics, tweens, input, audio...).
// Each phase runs for every system in the order the systems were added.
class System {
public:
    virtual ~System() = default;
    virtual const char* name() const = 0;
    // 1. Platform events become this frame's input.
    virtual void BeginFrame() {}
    // 2. Once per fixed step, after FixedUpdate: physics-step tweens and timers, then the step.
    virtual void FixedStep(float /*dt*/) {}
    virtual void PhysicsStep(float /*dt*/) {}
    // 3. After Update and the frame's routines: frame tweens; then LateUpdate runs.
    virtual void Update(float /*dt*/) {}
    // 4. After LateUpdate: rendering, sound.
    virtual void Render() {}
    virtual void EndFrame() {}
    // Before scenes are torn down at shutdown.
    virtual void Shutdown() {}
};

} // namespace Engine
