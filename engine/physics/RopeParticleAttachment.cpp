/*
 * Keeps the attachment registered with at most one rope, the one held in joined_. Join registers
 * and records it, and LeaveRope undoes that. A new rope or particle goes through Rejoin, which
 * leaves and joins again so the index is checked anew; a new target or type only clears
 * warnedNoBody_.
 */
#include "engine/physics/RopeParticleAttachment.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/files/FieldVisitor.h"
#include "engine/scene/GameObject.h"

namespace Engine {

RopeParticleAttachment::~RopeParticleAttachment() { LeaveRope(); }

void RopeParticleAttachment::SetRope(Rope* rope) {
    rope_ = rope;
    Rejoin();
}

void RopeParticleAttachment::SetTarget(Transform* target) {
    target_ = target;
    warnedNoBody_ = false;
}

void RopeParticleAttachment::SetParticle(int particle) {
    particle_ = particle;
    Rejoin();
}

void RopeParticleAttachment::SetAttachmentType(RopeAttachmentType type) {
    attachmentType_ = type;
    warnedNoBody_ = false;
}

int RopeParticleAttachment::ParticleIndexIn(const Rope& rope) const {
    const int n = rope.particleCount();
    // In a rope of 10, -1 gives 9 and -10 gives 0; -11 and 10 fall outside and return -1.
    const int i = particle_ < 0 ? n + particle_ : particle_;
    return i >= 0 && i < n ? i : -1;
}

void RopeParticleAttachment::VisitFields(FieldVisitor& v) {
    v.Field("rope", rope_);
    v.Field("target", target_);
    v.Field("particle", particle_);
    v.Field("attachmentType", attachmentType_);
}

void RopeParticleAttachment::OnEnable() { Join(); }

void RopeParticleAttachment::OnDisable() { LeaveRope(); }

void RopeParticleAttachment::Join() {
    Rope* rope = rope_.Get();
    if (!rope) return;
    if (ParticleIndexIn(*rope) < 0) {
        const int n = rope->particleCount();
        Log::Error(ToString() + ": field 'particle': " + std::to_string(particle_) +
                   " is not a particle of rope '" + rope->gameObject().name() + "', which has " +
                   std::to_string(n) + " (0 to " + std::to_string(n - 1) + ", or -1 to -" +
                   std::to_string(n) + " counted from the end); the attachment holds nothing");
        return;
    }
    rope->Register(this);
    joined_ = rope;
}

void RopeParticleAttachment::LeaveRope() {
    // Uses joined_ rather than rope_, because SetRope has already overwritten rope_ when Rejoin
    // gets here.
    if (Rope* rope = joined_.Get()) rope->Unregister(this);
    joined_.Reset();
}

void RopeParticleAttachment::Rejoin() {
    LeaveRope();
    // While inactive, only the fields change; OnEnable joins later with whatever they then hold.
    if (isActiveAndEnabled()) Join();
}

} // namespace Engine
