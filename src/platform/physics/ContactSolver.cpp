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
    if (info.m_splitImpulse) SettleShallowOverlapsByVelocity();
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

// A split row's penetration impulse joins its velocity impulse (both use the same error
// reduction), which is what Bullet sets up for a row without the split impulse.
void ContactSolver::SettleShallowOverlapsByVelocity() {
    for (int i = 0; i < m_tmpSolverContactConstraintPool.size(); ++i) {
        btSolverConstraint& row = m_tmpSolverContactConstraintPool[i];
        if (row.m_rhsPenetration == 0) continue;
        const auto* point = static_cast<const btManifoldPoint*>(row.m_originalContactPoint);
        if (point->getDistance() < -kSettleDepth || MovesWithoutGravity(row.m_solverBodyIdA) ||
            MovesWithoutGravity(row.m_solverBodyIdB) || MovesFast(row.m_solverBodyIdA) ||
            MovesFast(row.m_solverBodyIdB))
            continue;
        row.m_rhs += row.m_rhsPenetration;
        row.m_rhsPenetration = 0;
    }
}

bool ContactSolver::MovesWithoutGravity(int solverBody) const {
    const btRigidBody* body = m_tmpSolverBodyPool[solverBody].m_originalBody;
    return body && body->getInvMass() > 0 && (body->getFlags() & BT_DISABLE_WORLD_GRAVITY);
}

bool ContactSolver::MovesFast(int solverBody) const {
    const btRigidBody* body = m_tmpSolverBodyPool[solverBody].m_originalBody;
    return body && body->getLinearVelocity().length2() > kSettleSpeed * kSettleSpeed;
}

}  // namespace rg
