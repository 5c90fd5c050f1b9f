#include "platform/physics/ContactSolver.h"

namespace rg {

btScalar ContactSolver::solveGroupCacheFriendlySetup(btCollisionObject** bodies, int numBodies,
                                                     btPersistentManifold** manifolds, int numManifolds,
                                                     btTypedConstraint** constraints, int numConstraints,
                                                     const btContactSolverInfo& info, btIDebugDraw* debugDrawer) {
    const btScalar result = btSequentialImpulseConstraintSolver::solveGroupCacheFriendlySetup(
        bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debugDrawer);
    // Interleaved solving and two friction directions pair friction rows with contacts by position.
    if (!(info.m_solverMode & (SOLVER_INTERLEAVE_CONTACT_AND_FRICTION_CONSTRAINTS | SOLVER_USE_2_FRICTION_DIRECTIONS)))
        DropFrictionlessRows();
    return result;
}

// Rows with friction keep their order. The contacts of dropped rows all point at the first
// dropped row, kept as the one place their (zero) friction impulse is read back from.
void ContactSolver::DropFrictionlessRows() {
    btAlignedObjectArray<btSolverConstraint>& rows = m_tmpSolverContactFrictionConstraintPool;
    btAlignedObjectArray<btSolverConstraint>& contacts = m_tmpSolverContactConstraintPool;
    int kept = 0;
    int zero = -1;
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i].m_friction == 0) {
            if (zero >= 0) {
                contacts[rows[i].m_frictionIndex].m_frictionIndex = zero;
                continue;
            }
            zero = kept;
        }
        if (kept != i) rows[kept] = rows[i];
        contacts[rows[kept].m_frictionIndex].m_frictionIndex = kept;
        ++kept;
    }
    if (kept == rows.size()) return;
    rows.resizeNoInitialize(kept);
    m_orderFrictionConstraintPool.resizeNoInitialize(kept);
    for (int i = 0; i < kept; ++i) m_orderFrictionConstraintPool[i] = i;
}

}  // namespace rg
