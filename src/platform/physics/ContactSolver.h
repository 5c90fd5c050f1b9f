#pragma once
// Bullet's sequential impulse solver without the friction rows of frictionless contacts. Such a
// row's impulse is held between -0 and 0, so it never pushes anything, yet Bullet solves it in
// every iteration next to its contact row; here it is dropped once the rows are set up.
#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>

namespace rg {

class ContactSolver final : public btSequentialImpulseConstraintSolver {
protected:
    btScalar solveGroupCacheFriendlySetup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                                          int numManifolds, btTypedConstraint** constraints, int numConstraints,
                                          const btContactSolverInfo& info, btIDebugDraw* debugDrawer) override;

private:
    void DropFrictionlessRows();
};

}  // namespace rg
