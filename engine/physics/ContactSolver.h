#pragma once
#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>

namespace Engine {

// The library's sequential-impulse solver, with its working arrays grown ahead of need. The
// library sizes them to each group's exact count, so every step with more contacts than any before
// took them from the heap again, all through the first rounds of a level. Here a group that needs
// more room gets twice what it needs; what is solved, and in what order, is the library's own.
class ContactSolver : public btSequentialImpulseConstraintSolver {
protected:
    btScalar solveGroupCacheFriendlySetup(btCollisionObject** bodies, int numBodies,
                                          btPersistentManifold** manifolds, int numManifolds,
                                          btTypedConstraint** constraints, int numConstraints,
                                          const btContactSolverInfo& info,
                                          btIDebugDraw* debugDrawer) override;
};

} // namespace Engine
