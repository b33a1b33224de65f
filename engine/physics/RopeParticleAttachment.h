#pragma once
#include "engine/core/Ref.h"
#include "engine/physics/Rope.h"
#include "engine/scene/Component.h"

namespace Engine {

class Transform;

// Holds one particle of a rope to a target object, Static (the particle follows the target) or
// Dynamic (the particle and the target's Rigidbody act on each other). The type can change at any
// time, also while the rope is being simulated. A Dynamic attachment whose target has no
// Rigidbody (on it or above it) holds its particle as a Static one, and says so once.
//
// Fields: "rope" (the Rope), "target" (the Transform to hold on to), "particle" (0 the first, 1
// the second, ..., -1 the last, -2 the one before it), "attachmentType" ("Static" or "Dynamic").
// A particle the rope does not have is an error: the attachment then holds nothing.
class RopeParticleAttachment : public Component {
public:
    ~RopeParticleAttachment() override;

    Rope* rope() const { return rope_.Get(); }
    void SetRope(Rope* rope);
    Transform* target() const { return target_.Get(); }
    void SetTarget(Transform* target);
    int particle() const { return particle_; }
    void SetParticle(int particle);

    RopeAttachmentType attachmentType() const { return attachmentType_; }
    void SetAttachmentType(RopeAttachmentType type);

    // The rope's particle this one holds (negative indices counted from the end), or -1 when the
    // rope has no such particle.
    int ParticleIndexIn(const Rope& rope) const;

    void VisitFields(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class Rope;

    // Joins the rope's list when active and its particle exists; logs the error when it does not.
    void Join();
    void LeaveRope();
    void Rejoin();

    Ref<Rope> rope_;
    Ref<Transform> target_;
    int particle_ = 0;
    RopeAttachmentType attachmentType_ = RopeAttachmentType::Static;
    Ref<Rope> joined_;
    bool warnedNoBody_ = false;
};

} // namespace Engine
