#pragma once
#include <vector>

#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>

#include "engine/physics/BodyRecord.h"
#include "engine/physics/BulletDeleter.h"
#include "engine/physics/ColliderRecord.h"
#include "engine/physics/ContactDispatcher.h"
#include "engine/physics/ContactSolver.h"
#include "engine/physics/CrowdBroadphase.h"
#include "engine/physics/LayerFilter.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RecordPool.h"
#include "engine/physics/RopeSolver.h"
#include "engine/physics/SteppedWorld.h"

// The library's objects behind the physics world; only the world's own sources include this.
namespace Engine {

// Declared in the order they lean on each other, so they are freed the other way round: the world
// last made goes first.
struct PhysicsWorld::Impl {
    btSoftBodyRigidBodyCollisionConfiguration config;
    ContactDispatcher dispatcher{&config};
    LayerFilter filter;
    CrowdBroadphase broadphase;
    ContactSolver solver;
    RopeSolver softSolver;
    btEmptyShape emptyShape;
    SteppedWorld world{&dispatcher, &broadphase, &solver, &config, &softSolver};
    mutable std::vector<const btDbvtNode*> stack;
    // After the library's world: the records hold library objects that leave it as they go.
    RecordPool<BodyRecord> bodies;
    RecordPool<ColliderRecord> colliders;

    BulletDeleter InWorld() { return BulletDeleter{&world}; }
};

template <class F> void PhysicsWorld::ForEachInBox(const btVector3& lo, const btVector3& hi, F&& f) const {
    btDbvtVolume volume = btDbvtVolume::FromMM(lo, hi);
    auto& stack = impl_->stack;
    for (const btDbvt* set : impl_->broadphase.trees()) {
        if (!set->m_root) continue;
        stack.clear();
        stack.push_back(set->m_root);
        while (!stack.empty()) {
            const btDbvtNode* node = stack.back();
            stack.pop_back();
            if (!Intersect(node->volume, volume)) continue;
            if (node->isinternal()) {
                stack.push_back(node->childs[0]);
                stack.push_back(node->childs[1]);
                continue;
            }
            auto* proxy = static_cast<const btBroadphaseProxy*>(node->data);
            if (!f(static_cast<btCollisionObject*>(proxy->m_clientObject))) return;
        }
    }
}

} // namespace Engine
