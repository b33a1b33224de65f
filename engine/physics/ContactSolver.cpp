#include "engine/physics/ContactSolver.h"

#include <algorithm>

#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

namespace Engine {
namespace {

// Room for this many rows at the first solve: more than a lane's coins make at once, so the
// doublings after it are few.
constexpr int kFirstRows = 512;

template <class Array> void MakeRoom(Array& array, int needed, int first = kFirstRows) {
    if (array.capacity() < needed) array.reserve(std::max(2 * needed, first));
}

} // namespace

btScalar ContactSolver::solveGroupCacheFriendlySetup(btCollisionObject** bodies, int numBodies,
                                                     btPersistentManifold** manifolds, int numManifolds,
                                                     btTypedConstraint** constraints, int numConstraints,
                                                     const btContactSolverInfo& info,
                                                     btIDebugDraw* debugDrawer) {
    // At most one row per contact point and one friction with it (the solver is not asked for a
    // second direction), and a solver body for every body and every other object a manifold
    // touches. Rolling friction and joints are not used here; the library grows those itself.
    int points = 0;
    for (int i = 0; i < numManifolds; ++i)
        points += manifolds[i]->getNumContacts();
    MakeRoom(m_tmpSolverBodyPool, numBodies + 2 * numManifolds + 1);
    MakeRoom(m_tmpSolverContactConstraintPool, points);
    MakeRoom(m_orderTmpConstraintPool, points);
    MakeRoom(m_tmpSolverContactFrictionConstraintPool, points);
    MakeRoom(m_orderFrictionConstraintPool, points);
    return btSequentialImpulseConstraintSolver::solveGroupCacheFriendlySetup(
        bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debugDrawer);
}

} // namespace Engine
