/*
 * Turns the particle positions predicted for a step into ones that respect the rope's links and
 * anchors, skipping ropes that are not active. Setup values are worked out once per step, and the
 * passes then move only positions. Velocities come last, from how far each particle ended up from
 * its start.
 */
#include "engine/physics/RopeSolver.h"

#include <BulletSoftBody/btSoftBody.h>
#include <BulletSoftBody/btSoftBodyInternals.h>

namespace Engine {

void RopeSolver::solveConstraints(btScalar) {
    for (int i = 0; i < m_softBodySet.size(); ++i)
        if (btSoftBody* rope = m_softBodySet[i]; rope->isActive()) Solve(*rope);
}

void RopeSolver::Solve(btSoftBody& rope) {
    for (int i = 0; i < rope.m_links.size(); ++i) {
        btSoftBody::Link& link = rope.m_links[i];
        // Measured between the positions before prediction (m_q), so a link's direction and scale
        // stay fixed through all the passes.
        link.m_c3 = link.m_n[1]->m_q - link.m_n[0]->m_q;
        link.m_c2 = 1 / (link.m_c3.length2() * link.m_c0);
    }
    const btScalar dt = rope.m_sst.sdt;
    for (int i = 0; i < rope.m_anchors.size(); ++i) {
        btSoftBody::Anchor& anchor = rope.m_anchors[i];
        const btVector3 arm = anchor.m_body->getWorldTransform().getBasis() * anchor.m_local;
        anchor.m_c0 = ImpulseMatrix(dt, anchor.m_node->m_im, anchor.m_body->getInvMass(),
                                    anchor.m_body->getInvInertiaTensorWorld(), arm);
        anchor.m_c1 = arm;
        anchor.m_c2 = dt * anchor.m_node->m_im;
        // A sleeping body would not respond to the rope's pull.
        anchor.m_body->activate();
    }
    const btSoftBody::Config& cfg = rope.m_cfg;
    if (cfg.piterations <= 0) return;
    for (int pass = 0; pass < cfg.piterations; ++pass) {
        const btScalar progress = pass / static_cast<btScalar>(cfg.piterations);
        for (int k = 0; k < cfg.m_psequence.size(); ++k)
            btSoftBody::getSolver(cfg.m_psequence[k])(&rope, 1, progress);
    }
    // With kDP 0.02 and a 1/60 s step this is 58.8, so a particle that moved 0.1 m leaves at 5.88
    // m/s.
    const btScalar keep = rope.m_sst.isdt * (1 - cfg.kDP);
    for (int i = 0; i < rope.m_nodes.size(); ++i) {
        btSoftBody::Node& node = rope.m_nodes[i];
        node.m_v = (node.m_x - node.m_q) * keep;
        node.m_f = btVector3(0, 0, 0);
    }
}

} // namespace Engine
