#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>

#include "engine/files/FieldVisitor.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/GameObject.h"

namespace Engine {

Rigidbody::~Rigidbody() {
    if (world_) world_->RemoveRigidbody(this);
}

void Rigidbody::SetMass(float mass) {
    mass_ = std::max(mass, 1e-6f);
    if (world_) world_->RebuildBody(this);
}

void Rigidbody::SetDrag(float drag) {
    drag_ = std::max(drag, 0.f);
    dampedFor_ = 0;
    if (world_ && !parked_) world_->MarkDirty(this);
}

void Rigidbody::SetAngularDrag(float drag) {
    angularDrag_ = std::max(drag, 0.f);
    dampedFor_ = 0;
    if (world_ && !parked_) world_->MarkDirty(this);
}

void Rigidbody::TransformChanged() {
    if (world_ && !parked_) world_->BodyMoved(this);
}

void Rigidbody::LayerChanged() {
    if (world_ && !parked_) world_->MarkDirty(this);
}

void Rigidbody::SetUseGravity(bool on) {
    useGravity_ = on;
    if (world_) world_->RebuildBody(this);
}

void Rigidbody::SetIsKinematic(bool on) {
    if (isKinematic_ == on) return;
    isKinematic_ = on;
    if (world_) world_->RebuildBody(this);
}

void Rigidbody::SetContinuousCollision(bool on) {
    if (continuousCollision_ == on) return;
    continuousCollision_ = on;
    if (world_) world_->RebuildBody(this);
}

void Rigidbody::SetConstraints(RigidbodyConstraints constraints) {
    constraints_ = constraints;
    if (body_) ApplyFactors();
}

glm::vec3 Rigidbody::LinearFactor() const {
    return {HasAny(constraints_, RigidbodyConstraints::FreezePositionX) ? 0.f : 1.f,
            HasAny(constraints_, RigidbodyConstraints::FreezePositionY) ? 0.f : 1.f,
            HasAny(constraints_, RigidbodyConstraints::FreezePositionZ) ? 0.f : 1.f};
}

glm::vec3 Rigidbody::AngularFactor() const {
    return {HasAny(constraints_, RigidbodyConstraints::FreezeRotationX) ? 0.f : 1.f,
            HasAny(constraints_, RigidbodyConstraints::FreezeRotationY) ? 0.f : 1.f,
            HasAny(constraints_, RigidbodyConstraints::FreezeRotationZ) ? 0.f : 1.f};
}

void Rigidbody::ApplyFactors() {
    btVector3 lin = ToBt(LinearFactor()), ang = ToBt(AngularFactor());
    body_->setLinearFactor(lin);
    body_->setAngularFactor(ang);
    body_->setLinearVelocity(body_->getLinearVelocity() * lin);
    body_->setAngularVelocity(body_->getAngularVelocity() * ang);
}

void Rigidbody::ApplyDamping(float dt) {
    auto damping = [dt](float drag) { return drag <= 0 ? 0.f : 1.f - std::pow(1.f + drag * dt, -1.f / dt); };
    body_->setDamping(damping(drag_), damping(angularDrag_));
    dampedFor_ = dt;
}

glm::vec3 Rigidbody::velocity() const { return body_ ? ToGlm(body_->getLinearVelocity()) : glm::vec3(0); }

void Rigidbody::SetVelocity(const glm::vec3& v) {
    if (!body_ || isKinematic_) return;
    body_->setLinearVelocity(ToBt(v) * body_->getLinearFactor());
    body_->activate();
}

glm::vec3 Rigidbody::angularVelocity() const {
    return body_ ? ToGlm(body_->getAngularVelocity()) : glm::vec3(0);
}

void Rigidbody::SetAngularVelocity(const glm::vec3& w) {
    if (!body_ || isKinematic_) return;
    body_->setAngularVelocity(ToBt(w) * body_->getAngularFactor());
    body_->activate();
}

void Rigidbody::AddForce(const glm::vec3& force, ForceMode mode) {
    if (!body_ || isKinematic_) return;
    btVector3 f = ToBt(force);
    switch (mode) {
    case ForceMode::Force: body_->applyCentralForce(f); break;
    case ForceMode::Acceleration: body_->applyCentralForce(f / body_->getInvMass()); break;
    case ForceMode::Impulse: body_->applyCentralImpulse(f); break;
    case ForceMode::VelocityChange:
        body_->setLinearVelocity(body_->getLinearVelocity() + f * body_->getLinearFactor());
        break;
    }
    body_->activate();
}

void Rigidbody::AddTorque(const glm::vec3& torque, ForceMode mode) {
    if (!body_ || isKinematic_) return;
    btVector3 t = ToBt(torque);
    switch (mode) {
    case ForceMode::Force: body_->applyTorque(t); break;
    case ForceMode::Acceleration: {
        // The torque that gives this angular acceleration about the body's principal axes, of the
        // shape it has now.
        if (world_) world_->FinishReshape(this);
        const btMatrix3x3& basis = body_->getWorldTransform().getBasis();
        btVector3 local = t * basis;
        btVector3 inv = body_->getInvInertiaDiagLocal();
        for (int i = 0; i < 3; ++i)
            local[i] = inv[i] > 0 ? local[i] / inv[i] : 0;
        body_->applyTorque(basis * local);
        break;
    }
    case ForceMode::Impulse: body_->applyTorqueImpulse(t); break;
    case ForceMode::VelocityChange:
        body_->setAngularVelocity(body_->getAngularVelocity() + t * body_->getAngularFactor());
        break;
    }
    body_->activate();
}

void Rigidbody::AddForceAtPosition(const glm::vec3& force, const glm::vec3& worldPoint, ForceMode mode) {
    if (!body_ || isKinematic_) return;
    btVector3 f = ToBt(force);
    btVector3 arm = ToBt(worldPoint) - body_->getCenterOfMassPosition();
    switch (mode) {
    case ForceMode::Force: body_->applyForce(f, arm); break;
    case ForceMode::Acceleration: body_->applyForce(f / body_->getInvMass(), arm); break;
    case ForceMode::Impulse: body_->applyImpulse(f, arm); break;
    case ForceMode::VelocityChange: body_->applyImpulse(f / body_->getInvMass(), arm); break;
    }
    body_->activate();
}

void Rigidbody::MovePosition(const glm::vec3& position) {
    movePosition_ = position;
    hasMovePosition_ = true;
    if (world_ && !parked_) world_->MarkDirty(this);
}

void Rigidbody::MoveRotation(const glm::quat& rotation) {
    moveRotation_ = glm::normalize(rotation);
    hasMoveRotation_ = true;
    if (world_ && !parked_) world_->MarkDirty(this);
}

void Rigidbody::Sleep() {
    if (!body_) return;
    body_->setLinearVelocity(btVector3(0, 0, 0));
    body_->setAngularVelocity(btVector3(0, 0, 0));
    if (!isKinematic_) body_->forceActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
    if (body_ && !isKinematic_) body_->activate(true);
}

bool Rigidbody::IsSleeping() const { return body_ && body_->getActivationState() == ISLAND_SLEEPING; }

glm::vec3 Rigidbody::position() const {
    return body_ ? ToGlm(body_->getWorldTransform().getOrigin()) : transform().position();
}

glm::quat Rigidbody::rotation() const {
    return body_ ? ToGlm(body_->getWorldTransform().getRotation()) : transform().rotation();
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

void Rigidbody::OnEnable() {
    PhysicsWorld* world = PhysicsWorld::Current();
    if (parked_ && world_ == world) {
        world_->UnparkRigidbody(this);
        return;
    }
    if (parked_) world_->EvictBody(this);
    if (world) world->AddRigidbody(this);
}

void Rigidbody::OnDisable() {
    if (!world_) return;
    // A whole object switched off is most likely pooled and soon back.
    if (!gameObject().activeInHierarchy())
        world_->ParkRigidbody(this);
    else
        world_->RemoveRigidbody(this);
}

} // namespace Engine
