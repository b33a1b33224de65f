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
#include "engine/physics/Bounds.h"
#include "engine/physics/BulletDeleter.h"
#include "engine/physics/QueryTriggerInteraction.h"
#include "engine/physics/RaycastHit.h"

struct btBroadphaseProxy;
class btVector3;

namespace Engine {

struct BodyRecord;
class Collider;
struct ColliderRecord;
class GameObject;
struct MoveRequest;
struct PhysicsHandle;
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
    // The components ask the world through the functions below, by their handle's index, and the
    // records call back as they watch transforms; no one but the world touches a record.
    friend class Collider;
    friend class Rigidbody;
    friend class Rope;
    friend struct BodyRecord;
    friend struct ColliderRecord;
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

    // ---- what the components ask, by their handle's index
    // A component joining lends its handle, which the world fills in now and clears as the record
    // goes; a body also lends its move request.
    void AddCollider(Collider* component, PhysicsHandle& handle);
    void AddRigidbody(Rigidbody* component, PhysicsHandle& handle, MoveRequest& move);
    void RemoveCollider(uint32_t collider);
    void RemoveRigidbody(uint32_t body);
    void ParkCollider(uint32_t collider);
    void UnparkCollider(uint32_t collider);
    void ParkRigidbody(uint32_t body);
    void UnparkRigidbody(uint32_t body);
    void EvictBody(uint32_t body);
    bool ColliderParked(uint32_t collider) const;
    bool BodyParked(uint32_t body) const;
    void ColliderShapeChanged(uint32_t collider);
    void ColliderParentChanged(uint32_t collider);
    Rigidbody* OwnerOf(uint32_t collider) const;
    Bounds ColliderBounds(uint32_t collider) const;
    void RebuildBody(uint32_t body);
    void FinishReshape(uint32_t body);
    // Drag changed: the damping is set again at the next step.
    void DragChanged(uint32_t body);
    void MoveAsked(uint32_t body);
    void ApplyFactors(uint32_t body);
    btRigidBody* BulletBody(uint32_t body) const;

    // ---- lifetime and registration
    void AddCollider(ColliderRecord* c);
    void RemoveCollider(ColliderRecord* c);
    // Frees what the world made for a collider or body and forgets it; the caller has placed the
    // collider's parts and detached it from its body already.
    void DropCollider(ColliderRecord* c);
    // Takes a body out of every list and out of the library's world, and frees its objects; the
    // record itself stays for the caller to free.
    void ReleaseBody(BodyRecord* rb);
    void DropBody(BodyRecord* rb);
    // Gives the record's place back and clears the component's handle.
    void FreeRecord(ColliderRecord* c);
    void FreeRecord(BodyRecord* rb);
    void AddRigidbody(BodyRecord* rb);
    void RemoveRigidbody(BodyRecord* rb);
    void AddRope(Rope* rope);
    void RemoveRope(Rope* rope);
    // A soft body of particles at `points` joined by nothing yet, in the world and never colliding.
    BulletPtr<btSoftBody> MakeRopeBody(const std::vector<glm::vec3>& points, float particleMass, int layer);
    // Finds the body a collider belongs to now and moves it there if that has changed.
    void ResolveOwner(ColliderRecord* c, BodyRecord* excluded = nullptr);
    // The body in this world, not parked and not `excluded`, on the object; looked up, not searched
    // for among its components, so an object of many colliders costs no more per collider.
    BodyRecord* BodyOn(const GameObject& object, const BodyRecord* excluded) const;
    void ListBodyOn(BodyRecord* rb);
    void UnlistBodyOn(BodyRecord* rb);
    void AttachStatic(ColliderRecord* c);
    void DetachFromWorld(ColliderRecord* c);
    void MakeRoomForColliders();
    void MakeRoomForBodies();
    void MakeRoomForSearches();

    // ---- shapes
    // Takes the body out of the world, brings its shape, mass and flags up to date and puts it
    // back; `reshape` also has its own shape rebuilt.
    void RebuildBody(BodyRecord* rb, ColliderRecord* reshape = nullptr);
    void ApplyContinuousCollision(BodyRecord* rb);
    // What the body's constraints let it move along and turn about.
    static void ApplyFactors(BodyRecord* rb);
    // A part joined or left: the body is rebuilt once, before the next step or query, however many
    // parts come and go until then (an object going live brings all of its colliders one by one).
    void MarkReshape(BodyRecord* rb);
    void UnlistReshape(BodyRecord* rb);
    // Rebuilds the body now if it waits for it: for what reads its inertia between steps.
    void FinishReshape(BodyRecord* rb);
    // The compound of a body stops pointing at a part's shape as the part leaves, so that nothing
    // reads a freed shape before the rebuild.
    void ForgetPartShape(BodyRecord* rb, ColliderRecord* c);
    void BuildShape(ColliderRecord* c);
    // A collider leaving the world leaves its shape on a shelf of its type, and one coming back
    // takes it to be built again in place (a coin's collider is switched off as it is caught and
    // on as it is laid again): neither takes a block from the heap.
    void KeepSpareShape(ColliderRecord* c);
    void TakeSpareShape(ColliderRecord* c);
    void ColliderShapeChanged(ColliderRecord* c);

    // ---- parking
    // A pooled object switched off keeps what the world made for it and only leaves the
    // simulation, so switching it on again allocates nothing. Anything that would change a parked
    // body or collider evicts it instead: it lets go of its library objects, as if it had left.
    void ParkRigidbody(BodyRecord* rb);
    void UnparkRigidbody(BodyRecord* rb);
    void ParkCollider(ColliderRecord* c);
    void UnparkCollider(ColliderRecord* c);
    void EvictBody(BodyRecord* rb);
    void EvictCollider(ColliderRecord* c);
    void Withdraw(btCollisionObject* o);
    void DropPairsOf(btBroadphaseProxy* proxy);
    // Brings a parked object's box up to date and finds its pairs again as it comes back.
    void Reseek(btCollisionObject* o);
    // Swap-and-pop lists of bodies or colliders that know their own place.
    template <class T> static void List(std::vector<T*>& list, T* item);
    template <class T> static void Unlist(std::vector<T*>& list, T* item);

    // ---- entry into the library's world
    // Bodies and scenery made since the last step enter the library's world together, each once and
    // with its final shape, before the next step or query; until then changes to them are cheap.
    void Flush() const;
    void Enter(btCollisionObject* o) const;
    void SetFilterBits(btCollisionObject* o);
    void Unpend(BodyRecord* rb);
    void Unpend(ColliderRecord* c);
    void RefreshLayer(ColliderRecord* c);
    void ReinsertAll();

    // ---- the step
    // What changed since the last step, told by transforms, layers and setters: only these are
    // brought up to date, so a step costs nothing for bodies and colliders left alone.
    void MarkDirty(BodyRecord* rb);
    void MarkDirty(ColliderRecord* c);
    void Undirty(BodyRecord* rb);
    void Undirty(ColliderRecord* c);
    // A transform moved, unless it is this world writing a body's pose back.
    void BodyMoved(BodyRecord* rb);
    void ColliderMoved(ColliderRecord* c);
    void Watch(BodyRecord* rb);
    void Watch(ColliderRecord* c);
    // Bullet clamps damping to [0, 1] and applies it as (1 - d)^dt; this finds the d that gives
    // our drag law at the step length in use.
    static void ApplyDamping(BodyRecord* rb, float dt);
    void SyncRigidbody(BodyRecord* rb);
    void SyncPart(ColliderRecord* c);
    void SyncStatic(ColliderRecord* c);
    void WriteBack();

    // ---- triggers
    void ForgetTriggerPairs(const ColliderRecord* c);
    void CollectTriggerPairs();
    void DispatchTriggers();

    // ---- queries
    bool Accepts(const ColliderRecord* c, uint32_t layerMask, bool hitTriggers) const;
    bool HitTriggers(QueryTriggerInteraction q) const;
    // Calls f(object) for every object whose broadphase box meets the box, until f returns false.
    template <class F> void ForEachInBox(const btVector3& lo, const btVector3& hi, F&& f) const;
    void WakeTouching(const btCollisionObject* o);
    template <class F>
    void ForEachSphereHit(const glm::vec3& center, float radius, uint32_t layerMask, bool hitTriggers,
                          F&& f) const;

    BodyRecord& Body(uint32_t body) const;
    ColliderRecord& Part(uint32_t collider) const;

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
    BodyRecord* writingBack_ = nullptr;

    std::vector<ColliderRecord*> colliders_;
    std::vector<BodyRecord*> bodies_;
    std::vector<Rope*> ropes_;
    std::vector<BodyRecord*> parkedBodies_;
    std::vector<ColliderRecord*> parkedColliders_;
    mutable std::vector<BodyRecord*> pendingBodies_;
    mutable std::vector<ColliderRecord*> pendingStatics_;
    mutable std::vector<BodyRecord*> reshapeBodies_;
    // The first body registered on each object; further ones on the same object follow it.
    std::unordered_map<const GameObject*, BodyRecord*> bodyOn_;
    std::vector<BodyRecord*> dirtyBodies_;
    std::vector<ColliderRecord*> dirtyColliders_;
    // The parts of a body that is leaving, kept to reuse its storage.
    std::vector<ColliderRecord*> leaving_;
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
    // Box, sphere, and capsules along x, y and z.
    std::array<std::vector<BulletPtr<btCollisionShape>>, 5> spareShapes_;
};

} // namespace Engine
