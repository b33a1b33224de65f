#include "engine/physics/Rope.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include <BulletSoftBody/btSoftBody.h>

#include "engine/core/Log.h"
#include "engine/files/FieldVisitor.h"
#include "engine/files/JsonFieldReader.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/RopeParticleAttachment.h"
#include "engine/scene/GameObject.h"

namespace Engine {
namespace {

// The length of a rope that has neither a length of its own nor two ends apart.
constexpr float kFallbackLength = 1.f;
// Ends closer than this count as being together: their distance is no use as a rope length, nor
// their span as a direction to divide by.
constexpr float kMinEndDistance = 1e-4f;

} // namespace

Rope::~Rope() {
    if (world_) world_->RemoveRope(this);
}

Rope::Problem Rope::Check() const {
    // Written so that NaN fails every test.
    if (particleCount_ < 2 || particleCount_ > kMaxParticles)
        return {"particleCount", "a rope has from 2 to 1024 particles"};
    // Infinity passes the lower bound, so it needs a test of its own here and for the mass; the
    // fields with an upper bound reject it anyway.
    if (!(restLength_ >= 0) || std::isinf(restLength_))
        return {"restLength", "must be 0 (the distance between the ends) or a length above it"};
    if (!(mass_ > 0) || std::isinf(mass_)) return {"mass", "must be more than 0"};
    if (!(damping_ >= 0 && damping_ <= 1)) return {"damping", "must be from 0 to 1"};
    if (!(stiffness_ > 0 && stiffness_ <= 1)) return {"stiffness", "must be more than 0 and at most 1"};
    if (iterations_ < 1 || iterations_ > kMaxIterations) return {"iterations", "must be from 1 to 256"};
    return {};
}

// The value is stored before the test because Check reads the members. The old one is put back
// before the throw, so a caller that catches the exception finds the rope unchanged.
template <class T> void Rope::Assign(T& field, T value) {
    const T old = field;
    field = value;
    Problem p = Check();
    if (!p.field) return;
    field = old;
    throw std::invalid_argument(ToString() + ": " + p.field + " " + p.text);
}

void Rope::SetParticleCount(int count) {
    const int old = particleCount_;
    Assign(particleCount_, count);
    if (count == old) return;
    // Only a rope already built needs the flag, since BeforeStep builds one without a body in any
    // case. Until that step the soft body still has the old number of particles.
    rebuild_ = body_ != nullptr;
    for (auto& ref : attachments_)
        if (RopeParticleAttachment* a = ref.Get(); a && a->ParticleIndexIn(*this) < 0)
            Log::Error(a->ToString() + ": field 'particle': " + std::to_string(a->particle()) +
                       " is not a particle of the rope any more, which now has " + std::to_string(count));
}

void Rope::SetRestLength(float length) {
    const float old = restLength_;
    Assign(restLength_, length);
    if (length == old) return;
    // Forgetting the derived length makes the next Build measure the ends again. Setting 0 on a
    // rope that already has 0 returns above and keeps the length it derived.
    if (length <= 0) derivedLength_ = 0;
    rebuild_ = body_ != nullptr;
}

void Rope::SetMass(float mass) {
    Assign(mass_, mass);
    if (body_) Configure();
}

void Rope::SetDamping(float damping) {
    Assign(damping_, damping);
    if (body_) Configure();
}

void Rope::SetStiffness(float stiffness) {
    Assign(stiffness_, stiffness);
    if (body_) Configure();
}

void Rope::SetIterations(int iterations) {
    Assign(iterations_, iterations);
    if (body_) Configure();
}

// Takes the set length, then the derived one, then the present distance between the attached ends.
// It must not use Ends for that distance, because Ends calls length() when the last particle is
// free.
float Rope::length() const {
    if (restLength_ > 0) return restLength_;
    if (derivedLength_ > 0) return derivedLength_;
    RopeParticleAttachment* a = EndAttachment(false);
    RopeParticleAttachment* b = EndAttachment(true);
    if (!a || !b) return kFallbackLength;
    float d = glm::distance(a->target()->position(), b->target()->position());
    return d > kMinEndDistance ? d : kFallbackLength;
}

glm::vec3 Rope::GetParticlePosition(int index) const {
    if (index < 0 || index >= particleCount_)
        throw std::out_of_range(ToString() + ": particle " + std::to_string(index) + " of " +
                                std::to_string(particleCount_));
    // While a rebuild is pending the nodes may not match the new count, so the position comes from
    // the layout to be used instead.
    if (body_ && !rebuild_) return ToGlm(body_->m_nodes[index].m_x);
    glm::vec3 first, last;
    Ends(first, last);
    return LayoutPoint(index, first, last, length());
}

void Rope::VisitFields(FieldVisitor& v) {
    v.Field("particleCount", particleCount_);
    v.Field("restLength", restLength_);
    v.Field("mass", mass_);
    v.Field("damping", damping_);
    v.Field("stiffness", stiffness_);
    v.Field("iterations", iterations_);
    // A file that gives a value no rope can have fails to load, naming the field.
    if (auto* reader = dynamic_cast<JsonFieldReader*>(&v))
        if (Problem p = Check(); p.field) reader->Fail(p.field, p.text);
}

void Rope::OnEnable() {
    if (auto* world = PhysicsWorld::Current()) world->AddRope(this);
}

void Rope::OnDisable() {
    if (world_) world_->RemoveRope(this);
}

// ---- attachments --------------------------------------------------------------------------

void Rope::Register(RopeParticleAttachment* attachment) {
    // Removing it first keeps an attachment from being listed twice and moves it to the end, where
    // it wins over others on the same particle. Unregister also sweeps out references whose
    // attachment is gone.
    Unregister(attachment);
    attachments_.emplace_back(attachment);
}

void Rope::Unregister(RopeParticleAttachment* attachment) {
    std::erase_if(attachments_,
                  [attachment](const Ref<RopeParticleAttachment>& r) { return !r || r.Get() == attachment; });
}

RopeParticleAttachment* Rope::EndAttachment(bool last) const {
    RopeParticleAttachment* found = nullptr;
    const int node = last ? particleCount_ - 1 : 0;
    // Later attachments win, as they do when the particles are held.
    for (auto& ref : attachments_)
        if (RopeParticleAttachment* a = ref.Get();
            a && a->isActiveAndEnabled() && a->target() && a->ParticleIndexIn(*this) == node)
            found = a;
    return found;
}

void Rope::Ends(glm::vec3& first, glm::vec3& last) const {
    RopeParticleAttachment* a = EndAttachment(false);
    RopeParticleAttachment* b = EndAttachment(true);
    first = a ? a->target()->position() : transform().position();
    if (b) {
        last = b->target()->position();
        return;
    }
    glm::vec3 g = world_ ? world_->gravity() : glm::vec3(0, -1, 0);
    // Normalizing a zero vector would give NaN, so without gravity the free end hangs along -Y.
    glm::vec3 down = glm::length(g) > 0 ? glm::normalize(g) : glm::vec3(0, -1, 0);
    last = first + down * length();
}

// Straight from end to end when the rope is too short to hang; otherwise two straight halves
// dipping along gravity, so that every link starts near its own length and the rope settles into
// its curve in a few steps instead of springing out of a squashed line.
glm::vec3 Rope::LayoutPoint(int index, const glm::vec3& first, const glm::vec3& last, float len) const {
    // Runs from 0 at the first particle to 1 at the last; the minimum of two particles keeps the
    // divisor above zero.
    float t = static_cast<float>(index) / static_cast<float>(particleCount_ - 1);
    glm::vec3 span = last - first;
    float d = glm::length(span);
    if (d >= len) return first + span * t;
    glm::vec3 g = world_ ? world_->gravity() : glm::vec3(0, -1, 0);
    glm::vec3 along = d > kMinEndDistance ? span / d : glm::vec3(0);
    // Only the part of gravity square to the span is kept, so the lowest point lies midway and
    // both halves come out equally long.
    glm::vec3 dip = g - along * glm::dot(g, along);
    if (glm::length(dip) < 1e-6f) {
        // Gravity runs along the rope (or there is none): dip sideways.
        dip = glm::cross(along, glm::vec3(1, 0, 0));
        // The cross product with X vanishes when the rope runs along X, and Z then serves. Both
        // vanish only when the ends coincide and along is zero, which leaves straight down.
        if (glm::length(dip) < 1e-6f) dip = glm::cross(along, glm::vec3(0, 0, 1));
        if (glm::length(dip) < 1e-6f) dip = glm::vec3(0, -1, 0);
    }
    dip = glm::normalize(dip);
    float half = len * 0.5f;
    // Pythagoras on one half: with ends 6 apart and a length of 10, the dip is sqrt(25 - 9) = 4
    // and each half measures 5. From (0, 0, 0) to (6, 0, 0) under downward gravity, mid is (3, -4,
    // 0) and the particle at t = 0.25 starts at (1.5, -2, 0).
    glm::vec3 mid = (first + last) * 0.5f + dip * std::sqrt(std::max(half * half - d * d * 0.25f, 0.f));
    return t <= 0.5f ? first + (mid - first) * (t * 2) : mid + (last - mid) * (t * 2 - 1);
}

Rigidbody* Rope::BodyOf(const RopeParticleAttachment& attachment) const {
    for (Transform* t = attachment.target(); t; t = t->parent())
        for (auto& c : t->gameObject().components())
            if (auto* rb = dynamic_cast<Rigidbody*>(c.get());
                rb && world_ && rb->physicsHandle().world == world_)
                return rb;
    return nullptr;
}

// ---- simulation ---------------------------------------------------------------------------

void Rope::Build() {
    body_.reset();
    rebuild_ = false;
    // Measured once and kept, so a later layout does not take on whatever distance the ends have
    // by then.
    if (restLength_ <= 0 && derivedLength_ <= 0) derivedLength_ = length();
    const float len = length();
    glm::vec3 first, last;
    Ends(first, last);
    std::vector<glm::vec3> points(static_cast<size_t>(particleCount_));
    for (int i = 0; i < particleCount_; ++i)
        points[static_cast<size_t>(i)] = LayoutPoint(i, first, last, len);
    body_ = world_->MakeRopeBody(points, ParticleMass(), gameObject().layer());
    // A length of 3 with 16 particles gives 15 links of 0.2. Rest length and its square are both
    // written by hand, because the laid-out particles may stand further apart than that, as when
    // the ends are beyond the rope's length.
    const btScalar segment = len / static_cast<float>(particleCount_ - 1);
    for (int i = 1; i < particleCount_; ++i) {
        body_->appendLink(i - 1, i);
        btSoftBody::Link& link = body_->m_links[i - 1];
        link.m_rl = segment;
        link.m_c1 = segment * segment;
    }
    // The library's own refresh of its constants would take every link's length from where its
    // particles are at that moment, and a rope stretched by its load would keep the stretch as
    // its new length. The rope keeps its constants itself (Configure, SetParticleMass).
    body_->m_bUpdateRtCst = false;
    // The new soft body has no anchors or pinned particles, so all holds start as Free and
    // BeforeStep applies each wanted one anew. This must come before Configure, which reads
    // holds_.
    holds_.assign(static_cast<size_t>(particleCount_), Hold{});
    wanted_.assign(static_cast<size_t>(particleCount_), Hold{});
    Configure();
}

void Rope::Configure() {
    btSoftBody::Config& cfg = body_->m_cfg;
    cfg.kDP = damping_;
    cfg.piterations = iterations_;
    // Positions only: the rope's solver (RopeSolver) runs no velocity or drift passes.
    cfg.viterations = 0;
    cfg.diterations = 0;
    // Anchors hold their particle on the body's point fully each pass, as a knot does.
    cfg.kAHR = 1;
    cfg.collisions = 0;
    body_->m_materials[0]->m_kLST = stiffness_;
    const float m = ParticleMass();
    for (int i = 0; i < particleCount_; ++i)
        SetParticleMass(i, holds_[static_cast<size_t>(i)].kind == Hold::Pinned ? 0.f : m);
    body_->updateLinkConstants();
}

// Bullet stores inverse mass, where 0 means immovable: a rope of mass 1 with 16 particles gives
// each an inverse of 16.
void Rope::SetParticleMass(int node, float mass) { body_->m_nodes[node].m_im = mass > 0 ? 1 / mass : 0; }

void Rope::Gather() {
    std::fill(wanted_.begin(), wanted_.end(), Hold{});
    for (auto& ref : attachments_) {
        RopeParticleAttachment* a = ref.Get();
        if (!a || !a->isActiveAndEnabled() || !a->target()) continue;
        int node = a->ParticleIndexIn(*this);
        if (node < 0) continue;
        Hold& w = wanted_[static_cast<size_t>(node)];
        Transform& target = *a->target();
        w = Hold{};
        w.kind = Hold::Pinned;
        w.point = target.position();
        if (a->attachmentType() != RopeAttachmentType::Dynamic) continue;
        if (Rigidbody* rb = BodyOf(*a)) {
            Transform& bt = rb->transform();
            w.kind = Hold::Anchored;
            w.body = world_->BulletBody(rb->physicsHandle().index);
            // From transforms, not the body's pose: a kinematic body's pending move has reached
            // the body but not yet its transform, and the offset must not pick up that move.
            w.local = glm::inverse(bt.rotation()) * (w.point - bt.position());
        } else if (!a->warnedNoBody_) {
            a->warnedNoBody_ = true;
            Log::Warning(a->ToString() + ": Dynamic, but its target '" + target.gameObject().name() +
                         "' has no Rigidbody; the particle follows the target as a Static one does");
        }
    }
}

void Rope::RemoveAnchor(int node) {
    btSoftBody::Node* n = &body_->m_nodes[node];
    auto& anchors = body_->m_anchors;
    for (int k = 0; k < anchors.size(); ++k)
        if (anchors[k].m_node == n) {
            // Swapping with the last entry makes removal cheap; the order of anchors is not kept,
            // so they are looked up by node, not by index.
            anchors.swap(k, anchors.size() - 1);
            anchors.pop_back();
            break;
        }
    n->m_battach = 0;
}

void Rope::BeforeStep() {
    if (!body_ || rebuild_) Build();
    Gather();
    const float m = ParticleMass();
    bool massChanged = false;
    for (int i = 0; i < particleCount_; ++i) {
        Hold& h = holds_[static_cast<size_t>(i)];
        const Hold& w = wanted_[static_cast<size_t>(i)];
        btSoftBody::Node& n = body_->m_nodes[i];
        // The old anchor goes first, or a particle passed from one body to another would be tied
        // to both.
        if (h.kind == Hold::Anchored && (w.kind != Hold::Anchored || w.body != h.body)) RemoveAnchor(i);
        if (w.kind == Hold::Pinned) {
            if (h.kind != Hold::Pinned) {
                SetParticleMass(i, 0);
                massChanged = true;
            }
            // Setting the previous position too and clearing the velocity keeps the jump to the
            // target from being taken for motion.
            n.m_x = n.m_q = ToBt(w.point);
            n.m_v.setZero();
        } else {
            if (h.kind == Hold::Pinned) {
                SetParticleMass(i, m);
                massChanged = true;
            }
            if (w.kind == Hold::Anchored) {
                if (h.kind == Hold::Anchored && h.body == w.body) {
                    // On the same body only the anchor's point is updated, following a target that
                    // moves relative to its body. Appending again would add a second anchor each
                    // step.
                    for (int k = 0; k < body_->m_anchors.size(); ++k)
                        if (body_->m_anchors[k].m_node == &n) body_->m_anchors[k].m_local = ToBt(w.local);
                } else {
                    // Leaves collisions with the body as they are and gives the anchor its full
                    // influence.
                    body_->appendAnchor(i, w.body, ToBt(w.local), false, 1);
                }
            }
        }
        // From here holds_ matches the soft body again, which Configure, AfterStep and ForgetBody
        // rely on.
        h = w;
    }
    if (massChanged) body_->updateLinkConstants();
}

void Rope::AfterStep() {
    // A static particle sits on its target after the step too, also when the step moved the
    // target (a dynamic body the rope only follows).
    Gather();
    for (int i = 0; i < particleCount_; ++i) {
        const Hold& h = holds_[static_cast<size_t>(i)];
        const Hold& w = wanted_[static_cast<size_t>(i)];
        // Only particles pinned both before and after the step are moved. A hold that changed
        // during the step waits for the next BeforeStep, which also sets the masses and anchors.
        if (h.kind == Hold::Pinned && w.kind == Hold::Pinned) body_->m_nodes[i].m_x = ToBt(w.point);
    }
}

// Holds and anchors keep plain pointers to the body, so both must be dropped before it is
// destroyed. The hold becomes Free, and the next BeforeStep anchors the particle again if its
// target has a body then.
void Rope::ForgetBody(const btRigidBody* body) {
    if (!body_) return;
    for (int i = 0; i < static_cast<int>(holds_.size()); ++i) {
        Hold& h = holds_[static_cast<size_t>(i)];
        if (h.kind != Hold::Anchored || h.body != body) continue;
        RemoveAnchor(i);
        h = Hold{};
    }
}

// Attachments and the derived length stay, so a rope that is switched on again comes back with the
// same length.
void Rope::Leave() {
    body_.reset();
    holds_.clear();
    wanted_.clear();
    rebuild_ = false;
}

} // namespace Engine
