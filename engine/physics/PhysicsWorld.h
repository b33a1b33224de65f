#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Ref.h"
#include "engine/core/System.h"
#include "engine/physics/BulletDeleter.h"
#include "engine/physics/QueryTriggerInteraction.h"
#include "engine/physics/RaycastHit.h"

struct btBroadphaseProxy;
class btVector3;

namespace Engine {

class Collider;
class GameObject;
class Rigidbody;
class Rope;
class PhysicsSettings;

// The physics world of the running engine: rigid bodies, and ropes as soft bodies. Each fixed
// step it moves bodies whose transforms code has changed, holds rope particles to what they are
// attached to, steps the simulation once by exactly the fixed step, writes dynamic poses back to
// their transforms and then calls OnTriggerEnter for the trigger overlaps that began.
class PhysicsWorld final : public System {
public:
    static constexpr const char* kSettingsPath = "Settings/PhysicsSettings.asset.json";

    // Reads kSettingsPath when the running engine has it; otherwise every layer collides.
    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The most recently made world still alive, or null.
    static PhysicsWorld* Current();

    const char* name() const override { return "Physics"; }
    void PhysicsStep(float dt) override;

    glm::vec3 gravity() const { return gravity_; }
    void SetGravity(const glm::vec3& g);

    void ApplySettings(const PhysicsSettings& settings);
    // The settings in use: the loaded file's, or the built-in layer names with everything colliding.
    const PhysicsSettings& settings() const { return *settings_; }
    bool GetIgnoreLayerCollision(int a, int b) const;
    // Pairs already touching part at once; the matrix is not meant to change during play, so this
    // rebuilds the broadphase.
    void IgnoreLayerCollision(int a, int b, bool ignore = true);

    bool queriesHitTriggers() const { return queriesHitTriggers_; }
    void SetQueriesHitTriggers(bool on) { queriesHitTriggers_ = on; }

    // Moves bodies and static colliders to transforms changed by code; the step does this itself.
    void SyncTransforms();

    // Colliders touching the sphere, ordered by creation. `out` is cleared and refilled; its
    // storage is reused, so a caller that keeps it allocates nothing in steady use.
    void OverlapSphere(const glm::vec3& center, float radius, std::vector<Collider*>& out, uint32_t layerMask,
                       QueryTriggerInteraction triggers) const;
    // Fills at most `capacity` results (the first ones in creation order) and returns the count.
    int OverlapSphere(const glm::vec3& center, float radius, Collider** results, int capacity,
                      uint32_t layerMask, QueryTriggerInteraction triggers) const;
    bool CheckSphere(const glm::vec3& center, float radius, uint32_t layerMask,
                     QueryTriggerInteraction triggers) const;
    bool Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit, float maxDistance,
                 uint32_t layerMask, QueryTriggerInteraction triggers) const;

    int64_t stepCount() const { return stepCount_; }
    // The pairs of objects whose boxes meet and that the layer matrix lets meet, as the broadphase keeps
    // them.
    int pairCount() const;

private:
    friend class Collider;
    friend class Rigidbody;
    friend class Rope;
    struct Impl;
    struct TriggerPair {
        uint64_t a, b;
        Collider* colliderA;
        Collider* colliderB;
        friend bool operator<(const TriggerPair& x, const TriggerPair& y) {
            return x.a != y.a ? x.a < y.a : x.b < y.b;
        }
        friend bool operator==(const TriggerPair& x, const TriggerPair& y) {
            return x.a == y.a && x.b == y.b;
        }
    };

    void AddCollider(Collider* c);
    void RemoveCollider(Collider* c);
    // Frees what the world made for a collider or body and forgets it; the caller has placed the
    // collider's parts and detached it from its body already.
    void DropCollider(Collider* c);
    void DropBody(Rigidbody* rb);
    void AddRigidbody(Rigidbody* rb);
    void RemoveRigidbody(Rigidbody* rb);
    void AddRope(Rope* rope);
    void RemoveRope(Rope* rope);
    // A soft body of particles at `points` joined by nothing yet, in the world and never colliding.
    BulletPtr<btSoftBody> MakeRopeBody(const std::vector<glm::vec3>& points, float particleMass, int layer);
    // Finds the body a collider belongs to now and moves it there if that has changed.
    void ResolveOwner(Collider* c, Rigidbody* excluded = nullptr);
    // The body in this world, not parked and not `excluded`, on the object; looked up, not searched
    // for among its components, so an object of many colliders costs no more per collider.
    Rigidbody* BodyOn(const GameObject& object, const Rigidbody* excluded) const;
    void ListBodyOn(Rigidbody* rb);
    void UnlistBodyOn(Rigidbody* rb);
    void AttachStatic(Collider* c);
    void DetachFromWorld(Collider* c);
    // Takes the body out of the world, brings its shape, mass and flags up to date and puts it
    // back; `reshape` also has its own shape rebuilt.
    void RebuildBody(Rigidbody* rb, Collider* reshape = nullptr);
    void ApplyContinuousCollision(Rigidbody* rb);
    // A part joined or left: the body is rebuilt once, before the next step or query, however many
    // parts come and go until then (an object going live brings all of its colliders one by one).
    void MarkReshape(Rigidbody* rb);
    void UnlistReshape(Rigidbody* rb);
    // Rebuilds the body now if it waits for it: for what reads its inertia between steps.
    void FinishReshape(Rigidbody* rb);
    // The compound of a body stops pointing at a part's shape as the part leaves, so that nothing
    // reads a freed shape before the rebuild.
    void ForgetPartShape(Rigidbody* rb, Collider* c);
    void BuildShape(Collider* c);
    void ColliderShapeChanged(Collider* c);
    void ForgetTriggerPairs(const Collider* c);

    // A pooled object switched off keeps what the world made for it and only leaves the
    // simulation, so switching it on again allocates nothing. Anything that would change a parked
    // body or collider evicts it instead: it lets go of its library objects, as if it had left.
    void ParkRigidbody(Rigidbody* rb);
    void UnparkRigidbody(Rigidbody* rb);
    void ParkCollider(Collider* c);
    void UnparkCollider(Collider* c);
    void EvictBody(Rigidbody* rb);
    void EvictCollider(Collider* c);
    void Withdraw(btCollisionObject* o);
    void DropPairsOf(btBroadphaseProxy* proxy);
    void MakeRoomForColliders();
    void MakeRoomForBodies();
    void MakeRoomForSearches();
    // Brings a parked object's box up to date and finds its pairs again as it comes back.
    void Reseek(btCollisionObject* o);
    // Bodies and scenery made since the last step enter the library's world together, each once and
    // with its final shape, before the next step or query; until then changes to them are cheap.
    void Flush() const;
    void Enter(btCollisionObject* o) const;
    void SetFilterBits(btCollisionObject* o);
    void Unpend(Rigidbody* rb);
    void Unpend(Collider* c);
    // Swap-and-pop lists of bodies or colliders that know their own place.
    template <class T> static void List(std::vector<T*>& list, T* item);
    template <class T> static void Unlist(std::vector<T*>& list, T* item);
    void RefreshLayer(Collider* c);
    void ReinsertAll();

    // What changed since the last step, told by transforms, layers and setters: only these are
    // brought up to date, so a step costs nothing for bodies and colliders left alone.
    void MarkDirty(Rigidbody* rb);
    void MarkDirty(Collider* c);
    void Undirty(Rigidbody* rb);
    void Undirty(Collider* c);
    // A transform moved, unless it is this world writing a body's pose back.
    void BodyMoved(Rigidbody* rb);
    void ColliderMoved(Collider* c);
    void Watch(Rigidbody* rb);
    void Watch(Collider* c);

    void SyncRigidbody(Rigidbody* rb);
    void SyncPart(Collider* c);
    void SyncStatic(Collider* c);
    void WriteBack();
    void CollectTriggerPairs();
    void DispatchTriggers();

    bool Accepts(const Collider* c, uint32_t layerMask, bool hitTriggers) const;
    bool HitTriggers(QueryTriggerInteraction q) const;
    // Calls f(object) for every object whose broadphase box meets the box, until f returns false.
    template <class F> void ForEachInBox(const btVector3& lo, const btVector3& hi, F&& f) const;
    void WakeTouching(const btCollisionObject* o);
    template <class F>
    void ForEachSphereHit(const glm::vec3& center, float radius, uint32_t layerMask, bool hitTriggers,
                          F&& f) const;

    std::unique_ptr<Impl> impl_;
    std::unique_ptr<PhysicsSettings> defaultSettings_;
    const PhysicsSettings* settings_ = nullptr;
    std::array<uint32_t, 32> masks_{};
    glm::vec3 gravity_{0.f, -9.81f, 0.f};
    bool queriesHitTriggers_ = true;
    int64_t stepCount_ = 0;
    // Trigger colliders registered, parked ones included.
    int triggerCount_ = 0;
    float lastDt_ = 0;
    // The step length every body's damping was last set for.
    float dampedStep_ = 0;
    // The body whose pose is being written to its transform: that change is the world's own.
    Rigidbody* writingBack_ = nullptr;

    std::vector<Collider*> colliders_;
    std::vector<Rigidbody*> bodies_;
    std::vector<Rope*> ropes_;
    std::vector<Rigidbody*> parkedBodies_;
    std::vector<Collider*> parkedColliders_;
    mutable std::vector<Rigidbody*> pendingBodies_;
    mutable std::vector<Collider*> pendingStatics_;
    mutable std::vector<Rigidbody*> reshapeBodies_;
    // The first body registered on each object; further ones on the same object follow it.
    std::unordered_map<const GameObject*, Rigidbody*> bodyOn_;
    std::vector<Rigidbody*> dirtyBodies_;
    std::vector<Collider*> dirtyColliders_;
    // The parts of a body that is leaving, kept to reuse its storage.
    std::vector<Collider*> leaving_;
    // The colliders below a body that comes in, kept to reuse its storage.
    std::vector<Collider*> joining_;
    // Overlaps seen after the last step and the step before, sorted; their difference is the
    // entries to report. Both keep their storage between steps.
    std::vector<TriggerPair> touching_;
    std::vector<TriggerPair> touchingBefore_;
    struct PendingTrigger {
        Ref<Collider> a;
        Ref<Collider> b;
    };
    std::vector<PendingTrigger> pendingTriggers_;
    bool dispatching_ = false;
    mutable std::vector<Collider*> queryScratch_;
};

} // namespace Engine
