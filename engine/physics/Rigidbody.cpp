/*
 * Keeps a body's settings in plain fields and passes changes on to the physics world through
 * handle_. With an empty handle the setters just store their value, while velocity and force calls
 * do nothing. OnEnable enters the world or takes up a parked record again, and OnDisable parks or
 * removes it. Pushes and velocity changes act on dynamic bodies only and wake them.
 */
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>

#include "engine/files/FieldVisitor.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace Engine {

// A parked body still holds its handle, so one destroyed while its object is switched off is taken
// out of the world here.
Rigidbody::~Rigidbody() {
    if (handle_) handle_.world->RemoveRigidbody(handle_.index);
}

btRigidBody* Rigidbody::Body() const { return handle_ ? handle_.world->BulletBody(handle_.index) : nullptr; }

void Rigidbody::SetMass(float mass) {
    // The floor keeps the mass above zero, which the library reads as a body that cannot move.
    // SetMass(0) therefore stores 1e-6.
    mass_ = std::max(mass, 1e-6f);
    if (handle_) handle_.world->RebuildBody(handle_.index);
}

void Rigidbody::SetDrag(float drag) {
    drag_ = std::max(drag, 0.f);
    if (handle_) handle_.world->DragChanged(handle_.index);
}

void Rigidbody::SetAngularDrag(float drag) {
    angularDrag_ = std::max(drag, 0.f);
    if (handle_) handle_.world->DragChanged(handle_.index);
}

void Rigidbody::SetUseGravity(bool on) {
    useGravity_ = on;
    if (handle_) handle_.world->RebuildBody(handle_.index);
}

void Rigidbody::SetIsKinematic(bool on) {
    // An unchanged value returns early and spares the body a rebuild.
    if (isKinematic_ == on) return;
    isKinematic_ = on;
    if (handle_) handle_.world->RebuildBody(handle_.index);
}

void Rigidbody::SetContinuousCollision(bool on) {
    if (continuousCollision_ == on) return;
    continuousCollision_ = on;
    if (handle_) handle_.world->RebuildBody(handle_.index);
}

void Rigidbody::SetConstraints(RigidbodyConstraints constraints) {
    constraints_ = constraints;
    if (handle_) handle_.world->ApplyFactors(handle_.index);
}

glm::vec3 Rigidbody::velocity() const {
    btRigidBody* body = Body();
    return body ? ToGlm(body->getLinearVelocity()) : glm::vec3(0);
}

void Rigidbody::SetVelocity(const glm::vec3& v) {
    btRigidBody* body = Body();
    if (!body || isKinematic_) return;
    // The factor holds 0 for a frozen axis: with (1, 0, 1), a velocity of (2, 3, 4) becomes (2, 0,
    // 4). The library's setter does not apply it by itself.
    body->setLinearVelocity(ToBt(v) * body->getLinearFactor());
    // A sleeping body is not integrated, so without this the new velocity would have no effect
    // until something else woke it.
    body->activate();
}

glm::vec3 Rigidbody::angularVelocity() const {
    btRigidBody* body = Body();
    return body ? ToGlm(body->getAngularVelocity()) : glm::vec3(0);
}

void Rigidbody::SetAngularVelocity(const glm::vec3& w) {
    btRigidBody* body = Body();
    if (!body || isKinematic_) return;
    body->setAngularVelocity(ToBt(w) * body->getAngularFactor());
    body->activate();
}

void Rigidbody::AddForce(const glm::vec3& force, ForceMode mode) {
    btRigidBody* body = Body();
    if (!body || isKinematic_) return;
    btVector3 f = ToBt(force);
    switch (mode) {
    case ForceMode::Force: body->applyCentralForce(f); break;
    // Dividing by the inverse mass multiplies by the mass: at mass 2 the inverse is 0.5, so an
    // acceleration of 3 becomes a force of 6.
    case ForceMode::Acceleration: body->applyCentralForce(f / body->getInvMass()); break;
    case ForceMode::Impulse: body->applyCentralImpulse(f); break;
    case ForceMode::VelocityChange:
        // Writes the velocity directly, so the frozen axes must be masked here; applyCentralForce
        // and applyCentralImpulse mask them on their own.
        body->setLinearVelocity(body->getLinearVelocity() + f * body->getLinearFactor());
        break;
    }
    body->activate();
}

void Rigidbody::AddTorque(const glm::vec3& torque, ForceMode mode) {
    btRigidBody* body = Body();
    if (!body || isKinematic_) return;
    btVector3 t = ToBt(torque);
    switch (mode) {
    case ForceMode::Force: body->applyTorque(t); break;
    case ForceMode::Acceleration: {
        // The torque that gives this angular acceleration about the body's principal axes, of the
        // shape it has now.
        handle_.world->FinishReshape(handle_.index);
        const btMatrix3x3& basis = body->getWorldTransform().getBasis();
        // Vector times matrix multiplies by the transpose, which for a rotation is the inverse, so
        // this turns the world vector into the body's own axes, where the inertia is diagonal.
        btVector3 local = t * basis;
        btVector3 inv = body->getInvInertiaDiagLocal();
        // Torque is acceleration times inertia, axis by axis: an inverse inertia of 4 and an
        // acceleration of 8 give 2. An axis with inverse inertia 0 cannot be turned and gets 0
        // instead of a division by zero.
        for (int i = 0; i < 3; ++i)
            local[i] = inv[i] > 0 ? local[i] / inv[i] : 0;
        body->applyTorque(basis * local);
        break;
    }
    case ForceMode::Impulse: body->applyTorqueImpulse(t); break;
    // The change is added as it stands, whatever the body's inertia.
    case ForceMode::VelocityChange:
        body->setAngularVelocity(body->getAngularVelocity() + t * body->getAngularFactor());
        break;
    }
    body->activate();
}

void Rigidbody::AddForceAtPosition(const glm::vec3& force, const glm::vec3& worldPoint, ForceMode mode) {
    btRigidBody* body = Body();
    if (!body || isKinematic_) return;
    btVector3 f = ToBt(force);
    // The library wants the point relative to the centre of mass, in world axes. A zero arm gives
    // a pure push with no turn.
    btVector3 arm = ToBt(worldPoint) - body->getCenterOfMassPosition();
    switch (mode) {
    case ForceMode::Force: body->applyForce(f, arm); break;
    case ForceMode::Acceleration: body->applyForce(f / body->getInvMass(), arm); break;
    case ForceMode::Impulse: body->applyImpulse(f, arm); break;
    // Scaled by mass as an impulse, so the centre's velocity changes by the given amount: at mass
    // 2, a change of 3 is an impulse of 6. The turn it causes still depends on the inertia.
    case ForceMode::VelocityChange: body->applyImpulse(f / body->getInvMass(), arm); break;
    }
    body->activate();
}

// The request is stored even outside a world, and OnEnable hands move_ over when the body is
// added. Position and rotation have separate flags, so asking for one leaves the other alone.
void Rigidbody::MovePosition(const glm::vec3& position) {
    move_.position = position;
    move_.hasPosition = true;
    if (handle_) handle_.world->MoveAsked(handle_.index);
}

void Rigidbody::MoveRotation(const glm::quat& rotation) {
    move_.rotation = glm::normalize(rotation);
    move_.hasRotation = true;
    if (handle_) handle_.world->MoveAsked(handle_.index);
}

void Rigidbody::Sleep() {
    btRigidBody* body = Body();
    if (!body) return;
    // Velocities are cleared first so that the body does not resume its old motion when woken. A
    // kinematic body is stopped but never put to sleep.
    body->setLinearVelocity(btVector3(0, 0, 0));
    body->setAngularVelocity(btVector3(0, 0, 0));
    if (!isKinematic_) body->forceActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
    btRigidBody* body = Body();
    if (body && !isKinematic_) body->activate(true);
}

bool Rigidbody::IsSleeping() const {
    btRigidBody* body = Body();
    // A body outside any world counts as awake.
    return body && body->getActivationState() == ISLAND_SLEEPING;
}

glm::vec3 Rigidbody::position() const {
    btRigidBody* body = Body();
    // Outside a world there is no simulated pose, so the Transform answers instead.
    return body ? ToGlm(body->getWorldTransform().getOrigin()) : transform().position();
}

glm::quat Rigidbody::rotation() const {
    btRigidBody* body = Body();
    return body ? ToGlm(body->getWorldTransform().getRotation()) : transform().rotation();
}

void Rigidbody::VisitFields(FieldVisitor& v) {
    v.Field("mass", mass_);
    v.Field("drag", drag_);
    v.Field("angularDrag", angularDrag_);
    v.Field("useGravity", useGravity_);
    v.Field("isKinematic", isKinematic_);
    v.Field("continuousCollision", continuousCollision_);
    v.Field("constraints", constraints_);
}

// A body parked in the current world is simply unparked. One parked in a different world is
// evicted there first, then added to the current world, if there is one.
void Rigidbody::OnEnable() {
    PhysicsWorld* world = PhysicsWorld::Current();
    const bool parked = handle_ && handle_.world->BodyParked(handle_.index);
    if (parked && handle_.world == world) {
        world->UnparkRigidbody(handle_.index);
        return;
    }
    if (parked) handle_.world->EvictBody(handle_.index);
    if (world) world->AddRigidbody(this, handle_, move_);
}

// Parking keeps the record for OnEnable to find. When the object is still active, only this
// component was switched off, so the body is removed outright.
void Rigidbody::OnDisable() {
    if (!handle_) return;
    // A whole object switched off is most likely pooled and soon back.
    if (!gameObject().activeInHierarchy())
        handle_.world->ParkRigidbody(handle_.index);
    else
        handle_.world->RemoveRigidbody(handle_.index);
}

} // namespace Engine
