#pragma once
#include <BulletSoftBody/btDefaultSoftBodySolver.h>

class btSoftBody;

namespace Engine {

// The soft body solver for ropes. A rope is links and anchors solved for positions only (Rope sets
// no velocity or drift passes and makes no clusters), so each step does just that: the library's
// own per-body solve adds two cluster passes that, with no clusters, change nothing but take two
// arrays of the rope's length from the heap every time.
class RopeSolver final : public btDefaultSoftBodySolver {
public:
    void solveConstraints(btScalar solverdt) override;

    // One rope's constraints for the step its particles have been predicted for, as the library
    // solves them: links and anchors prepared, then the position passes in the rope's order, then
    // the velocities the passes imply, damped.
    static void Solve(btSoftBody& rope);
};

} // namespace Engine
