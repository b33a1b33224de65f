#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/physics/ForceMode.h"
#include "engine/physics/MoveRequest.h"
#include "engine/physics/PhysicsHandle.h"
#include "engine/physics/RigidbodyConstraints.h"
#include "engine/scene/Component.h"

class btRigidBody;

namespace Engine {

// Puts its object under the physics simulation. The colliders on its object and on children
// without a body of their own make up its shape. A dynamic body writes its pose to the Transform
// after every step; a kinematic one follows its Transform (or MovePosition / MoveRotation) and
// pushes dynamic bodies out of its way.
class Rigidbody : public Component {
public:
    ~Rigidbody() override;

    float mass() const { return mass_; }
    void SetMass(float mass);
    // Linear drag, per second: with no other force the speed falls by 1 / (1 + drag * dt) a step.
    float drag() const { return drag_; }
    void SetDrag(float drag);
    float angularDrag() const { return angularDrag_; }
    void SetAngularDrag(float drag);
    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool on);
    bool isKinematic() const { return isKinematic_; }
    void SetIsKinematic(bool on);
    // A fast body's step is swept against what it would pass through, so a coin flung by the
    // magnet stops at the lane bed instead of ending a step beyond it.
    bool continuousCollision() const { return continuousCollision_; }
    void SetContinuousCollision(bool on);
    RigidbodyConstraints constraints() const { return constraints_; }
    void SetConstraints(RigidbodyConstraints constraints);

    glm::vec3 velocity() const;
    void SetVelocity(const glm::vec3& v);
    glm::vec3 angularVelocity() const;
    void SetAngularVelocity(const glm::vec3& w);

    void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);
    // A force applied at a world point also turns the body about its centre.
    void AddForceAtPosition(const glm::vec3& force, const glm::vec3& worldPoint,
                            ForceMode mode = ForceMode::Force);

    // A kinematic body goes there during the next step, sweeping dynamic bodies along; a dynamic
    // one is placed there before the next step.
    void MovePosition(const glm::vec3& position);
    void MoveRotation(const glm::quat& rotation);

    void Sleep();
    void WakeUp();
    bool IsSleeping() const;

    // The pose physics holds, which the Transform matches after each step.
    glm::vec3 position() const;
    glm::quat rotation() const;

    // Where the physics world keeps this body; empty while it is in none.
    const PhysicsHandle& physicsHandle() const { return handle_; }

    void VisitFields(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    // The library's body while in a world, else null.
    btRigidBody* Body() const;

    float mass_ = 1.f;
    float drag_ = 0.f;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    bool continuousCollision_ = false;
    RigidbodyConstraints constraints_ = RigidbodyConstraints::None;
    MoveRequest move_;
    PhysicsHandle handle_;
};

} // namespace Engine
