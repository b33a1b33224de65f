#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Ref.h"
#include "engine/files/EnumTraits.h"
#include "engine/physics/BulletDeleter.h"
#include "engine/scene/Component.h"

namespace Engine {

class PhysicsWorld;
class Rigidbody;
class RopeParticleAttachment;

// How a rope particle holds on to the target of its attachment.
enum class RopeAttachmentType {
    // The particle goes where the target is, every step, and nothing pulls the target back.
    Static,
    // The particle is pinned to a point of the target's body and the two pull on each other: a
    // body hung on the rope swings on it, and the rope drags it along.
    Dynamic,
};

// A line of particles joined by stretch-resistant links, simulated in the physics step: the
// fishing line. RopeParticleAttachment components hold particles (usually the first and the
// last) to objects; the particles in between hang under gravity.
//
// Fields (scene files set them by these names):
//   "particleCount" (int, 2 to 1024, default 16): particles from end to end.
//   "restLength" (float, at least 0, default 0): the line's length; 0 takes the distance between
//       its two ends when the rope is first made, or 1 m when the ends are not apart.
//   "mass" (float, more than 0, default 1): the whole line's mass, spread evenly. A line much
//       lighter than the body it holds stretches more under it.
//   "damping" (float, 0 to 1, default 0.02): share of the particles' speed lost each step.
//   "stiffness" (float, more than 0 up to 1, default 1): how hard the links resist stretching.
//   "iterations" (int, 1 to 256, default 64): solver passes a step. A load much heavier than the
//       line stretches it by a few per cent at 64 while it swings, and by more with fewer.
//
// The rope is made at the first physics step after it becomes active, laid out between its ends
// as they are then: an end without an attachment starts at the rope object's position (the first)
// or hangs the rope's length below the first (the last). The rope never collides with anything.
// Deactivated, it leaves the simulation; active again, it is laid out afresh between its ends.
class Rope : public Component {
public:
    static constexpr int kDefaultParticleCount = 16;

    ~Rope() override;

    int particleCount() const { return particleCount_; }
    // The setters throw std::invalid_argument for values a file could not hold either. A new
    // count or length lays the rope out afresh between its ends at the next step (a length of 0
    // takes their distance then); the others apply to the running simulation.
    void SetParticleCount(int count);
    float restLength() const { return restLength_; }
    void SetRestLength(float length);
    float mass() const { return mass_; }
    void SetMass(float mass);
    float damping() const { return damping_; }
    void SetDamping(float damping);
    float stiffness() const { return stiffness_; }
    void SetStiffness(float stiffness);
    int iterations() const { return iterations_; }
    void SetIterations(int iterations);

    // The length the links are held to: restLength, or the one derived when the rope was made.
    float length() const;

    // World position of particle `index` (0 the first, particleCount() - 1 the last) as the last
    // step left it; before the rope is made, where it will be laid out. Throws std::out_of_range
    // for an index outside that range.
    glm::vec3 GetParticlePosition(int index) const;

    void VisitFields(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    friend class RopeParticleAttachment;

    static constexpr int kMaxParticles = 1024;
    static constexpr int kMaxIterations = 256;

    // What holds one particle: nothing, its target's position, or an anchor on a body.
    struct Hold {
        enum Kind : uint8_t { Free, Pinned, Anchored };
        Kind kind = Free;
        btRigidBody* body = nullptr;
        glm::vec3 point{0};
        // Anchored: the point in the body's frame.
        glm::vec3 local{0};
    };

    // The first field whose value no rope can have, and why; a null field when all are sound.
    struct Problem {
        const char* field = nullptr;
        const char* text = nullptr;
    };
    Problem Check() const;
    // Sets a field from a setter and keeps it when every field is still sound; otherwise puts the
    // old value back and throws std::invalid_argument naming the field.
    template <class T> void Assign(T& field, T value);

    void Register(RopeParticleAttachment* attachment);
    void Unregister(RopeParticleAttachment* attachment);
    // The active attachment with a target holding the first (or last) particle, if any.
    RopeParticleAttachment* EndAttachment(bool last) const;
    void Ends(glm::vec3& first, glm::vec3& last) const;
    glm::vec3 LayoutPoint(int index, const glm::vec3& first, const glm::vec3& last, float len) const;
    float ParticleMass() const { return mass_ / static_cast<float>(particleCount_); }
    Rigidbody* BodyOf(const RopeParticleAttachment& attachment) const;

    // Called by the world around each step.
    void BeforeStep();
    void AfterStep();
    void Build();
    void Configure();
    // Without the library's setter, which would also reset every link's length to its stretch.
    void SetParticleMass(int node, float mass);
    // Fills wanted_ from the attachments as they are now.
    void Gather();
    void RemoveAnchor(int node);
    void ForgetBody(const btRigidBody* body);
    void Leave();

    int particleCount_ = kDefaultParticleCount;
    float restLength_ = 0;
    float mass_ = 1;
    float damping_ = 0.02f;
    float stiffness_ = 1;
    int iterations_ = 64;

    // The length found when the rope was first made with restLength 0, kept for later layouts.
    float derivedLength_ = 0;
    bool rebuild_ = false;
    BulletPtr<btSoftBody> body_;
    std::vector<Ref<RopeParticleAttachment>> attachments_;
    std::vector<Hold> holds_;
    std::vector<Hold> wanted_;
    PhysicsWorld* world_ = nullptr;
    size_t slot_ = 0;
};

} // namespace Engine

ENGINE_ENUM(Engine::RopeAttachmentType, {"Static", 0}, {"Dynamic", 1})
