#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <BulletSoftBody/btSoftBodySolvers.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>

#include "engine/physics/BulletMath.h"
#include "engine/physics/CrowdBroadphase.h"

namespace Engine {

// Where parked objects' boxes wait, far from any scene.
constexpr btScalar kNowhere = 1e6f;

// The library refreshes every moving box at the start of a step. We refresh them right after the
// step instead, so that queries between steps see where bodies are now, and skip the repeat. Only
// what is awake is refreshed: resting boxes cannot have changed, and whatever code moves gets its
// box set as it is synced.
class SteppedWorld : public btSoftRigidDynamicsWorld {
public:
    using btSoftRigidDynamicsWorld::btSoftRigidDynamicsWorld;
    bool aabbsFresh = false;
    btSoftBodySolver* softSolver = nullptr;
    btDbvtBroadphase* tree = nullptr;
    CrowdBroadphase* crowd = nullptr;
    // The bodies awake at the end of the last step, gathered in the pass the library makes over
    // its bodies anyway; its storage is kept.
    std::vector<btRigidBody*> awake;
    // How many objects were parked so far, to spread their boxes.
    uint32_t shelved = 0;

    // Room, in doublings, for every object and body registered (parked ones too) in the lists the
    // library keeps of them and of the steps' predictive contacts: a pooled coin put back, or one
    // laid mid-round, then grows none of them. The islands' union-find is sized to each step's
    // objects exactly, so it grew with every object laid; between steps its contents mean nothing,
    // as each step fills it anew.
    void MakeRoomForObjects(size_t objects, size_t bodies) {
        if (objects > objectRoom) {
            objectRoom = std::max(objects, 2 * objectRoom);
            getSimulationIslandManager()->getUnionFind().allocate(static_cast<int>(objectRoom));
            m_collisionObjects.reserve(static_cast<int>(objectRoom));
        }
        if (bodies > bodyRoom) {
            bodyRoom = std::max(bodies, 2 * bodyRoom);
            m_nonStaticRigidBodies.reserve(static_cast<int>(bodyRoom));
            // A swept body makes at most one predictive contact a step.
            m_predictiveManifolds.reserve(static_cast<int>(bodyRoom));
        }
    }
    size_t objectRoom = 0;
    size_t bodyRoom = 0;

    // A resting body has no speed to damp or integrate (the library zeroes it as the body falls
    // asleep); only moving ones are predicted, then the ropes as the library does.
    void predictUnconstraintMotion(btScalar dt) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            if (!body->isActive() || body->isStaticOrKinematicObject()) continue;
            body->applyDamping(dt);
            body->predictIntegratedTransform(dt, body->getInterpolationWorldTransform());
        }
        softSolver->predictMotion(float(dt));
    }
    // The library's step for soft bodies runs a cluster pass over every one of them first; ropes
    // have no clusters, so only the rope solver's own pass is run, and no self-collision pass, as
    // ropes never collide.
    void internalSingleStepSimulation(btScalar dt) override {
        softSolver->optimize(getSoftBodyArray());
        btDiscreteDynamicsWorld::internalSingleStepSimulation(dt);
        softSolver->solveConstraints(dt * softSolver->getTimeScale());
        softSolver->updateSoftBodies();
    }
    // The library empties its list of predictive contacts with a clear that frees the list, so
    // each step with a fast body's sweep hitting something took it from the heap again. The same
    // step with the list only emptied keeps its room.
    void createPredictiveContacts(btScalar dt) override {
        for (int i = 0; i < m_predictiveManifolds.size(); ++i)
            m_dispatcher1->releaseManifold(m_predictiveManifolds[i]);
        m_predictiveManifolds.resize(0);
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            crowd->SweepFor(m_nonStaticRigidBodies[i]->getBroadphaseHandle());
            createPredictiveContactsInternal(&m_nonStaticRigidBodies[i], 1, dt);
        }
        crowd->SweepFor(nullptr);
    }
    // The library's pass over the bodies, one body at a time, so that the broadphase knows whose
    // sweep it is asked for.
    void integrateTransforms(btScalar dt) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            crowd->SweepFor(m_nonStaticRigidBodies[i]->getBroadphaseHandle());
            integrateTransformsInternal(&m_nonStaticRigidBodies[i], 1, dt);
        }
        crowd->SweepFor(nullptr);
    }
    void updateAabbs() override {
        PinStage();
        if (aabbsFresh)
            aabbsFresh = false;
        else
            RefreshBoxes();
    }
    // No motion states are used: this only notes who is awake, for the write-back and the boxes.
    void synchronizeMotionStates() override {
        awake.clear();
        // The library's own list doubles as bodies join; keeping as much room here means coins laid
        // one by one mid-round grow this list only when that one grows, not once per coin.
        const auto n = static_cast<size_t>(m_nonStaticRigidBodies.size());
        if (awake.capacity() < n) awake.reserve(static_cast<size_t>(m_nonStaticRigidBodies.capacity()));
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
            if (m_nonStaticRigidBodies[i]->isActive()) awake.push_back(m_nonStaticRigidBodies[i]);
    }
    void RefreshAabbs() {
        PinStage();
        // New pairs are looked for either from each box that moved beyond its margin, as it moves,
        // or once a step over the whole tree. The first costs a search per moved box, the second
        // a walk of the tree: coins drawn together by the magnet overlap each other's boxes, and
        // searching from each of them meets every such pair twice. So while half the world or
        // more is awake, the whole tree is walked. The choice holds from these boxes to the next
        // step's search, so every box set in between is seen.
        tree->m_deferedcollide = awake.size() * 2 >= static_cast<size_t>(m_collisionObjects.size());
        RefreshBoxes();
        aabbsFresh = true;
    }
    void RefreshBoxes() {
        for (btRigidBody* body : awake)
            updateSingleAabb(body);
        btSoftBodyArray& ropes = getSoftBodyArray();
        for (int i = 0; i < ropes.size(); ++i)
            updateSingleAabb(ropes[i]);
    }
    // A parked object keeps its proxy (without bits, so it meets nothing) but leaves the lists
    // the library walks at every step, where it would still cost its share of the islands' sort
    // and of every pass over the bodies: a pool's copies waiting in the world cost nothing. The
    // lists keep their room, so putting it back allocates nothing. An object off the lists has
    // no place in them (-1), which the library's own removal takes for "not there".
    void Shelve(btCollisionObject* o) {
        const int i = o->getWorldArrayIndex();
        if (i < 0 || i >= m_collisionObjects.size() || m_collisionObjects[i] != o) return;
        btCollisionObject* last = m_collisionObjects[m_collisionObjects.size() - 1];
        m_collisionObjects[i] = last;
        last->setWorldArrayIndex(i);
        m_collisionObjects.pop_back();
        o->setWorldArrayIndex(-1);
        if (auto* body = btRigidBody::upcast(o)) TakeOutOfBodies(body);
        // Its box goes far out of the way: a pool's copies wait in a heap where they were left,
        // often where play goes on, and every search there would walk the heap only to refuse it.
        // Out there each gets a cell of a grid of its own, in turn: boxes on one spot make the
        // tree a chain that every insertion walks down. Coming back sets the box it has then.
        if (btBroadphaseProxy* proxy = o->getBroadphaseHandle()) {
            const uint32_t k = shelved++;
            const btVector3 cell(kNowhere + btScalar(k % 32) * 2, kNowhere + btScalar(k / 32 % 32) * 2,
                                 kNowhere + btScalar(k / 1024 % 32) * 2);
            m_broadphasePairCache->setAabb(proxy, cell, cell + btVector3(1, 1, 1), m_dispatcher1);
        }
    }
    void Unshelve(btCollisionObject* o) {
        if (o->getWorldArrayIndex() >= 0) return;
        o->setWorldArrayIndex(m_collisionObjects.size());
        m_collisionObjects.push_back(o);
        auto* body = btRigidBody::upcast(o);
        if (body && !body->isStaticObject()) PutInBodies(body);
    }
    // The library finds a body in its list of moving bodies by walking the list; here each
    // body keeps its place in the list (its third user index), so taking one out of a list of
    // thousands, as a scene's unload or a pool does, costs the same as out of a few.
    void addRigidBody(btRigidBody* body) override {
        btSoftRigidDynamicsWorld::addRigidBody(body);
        NoteAdded(body);
    }
    void addRigidBody(btRigidBody* body, int group, int mask) override {
        btSoftRigidDynamicsWorld::addRigidBody(body, group, mask);
        NoteAdded(body);
    }
    void removeRigidBody(btRigidBody* body) override {
        TakeOutOfBodies(body);
        btCollisionWorld::removeCollisionObject(body);
    }
    void NoteAdded(btRigidBody* body) {
        const int last = m_nonStaticRigidBodies.size() - 1;
        body->setUserIndex3(last >= 0 && m_nonStaticRigidBodies[last] == body ? last : -1);
    }
    void PutInBodies(btRigidBody* body) {
        body->setUserIndex3(m_nonStaticRigidBodies.size());
        m_nonStaticRigidBodies.push_back(body);
    }
    void TakeOutOfBodies(btRigidBody* body) {
        // No place: static, parked, or never added.
        int i = body->getUserIndex3();
        if (i < 0) return;
        if (i >= m_nonStaticRigidBodies.size() || m_nonStaticRigidBodies[i] != body)
            i = m_nonStaticRigidBodies.findLinearSearch(body);
        if (i >= m_nonStaticRigidBodies.size()) return;
        const int last = m_nonStaticRigidBodies.size() - 1;
        m_nonStaticRigidBodies.swap(i, last);
        m_nonStaticRigidBodies[i]->setUserIndex3(i);
        m_nonStaticRigidBodies.pop_back();
        body->setUserIndex3(-1);
    }
    // The broadphase moves a proxy whose box went unset for a step from its tree of moving proxies
    // to one of resting ones, and back when the box is set again, which allocates a node. Resting
    // boxes are never set here, so every wake would allocate; keeping the broadphase on its first
    // stage (and moving anything set at the other one onto it) means nothing ever ages out.
    void PinStage() {
        tree->m_stageCurrent = 0;
        while (btDbvtProxy* p = tree->m_stageRoots[1])
            tree->setAabb(p, p->m_aabbMin, p->m_aabbMax, m_dispatcher1);
    }
};

} // namespace Engine
