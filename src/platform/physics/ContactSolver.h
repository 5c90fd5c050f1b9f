#pragma once
// Bullet's sequential impulse solver with two changes to its contact rows, made once they are
// set up:
// - Frictionless contacts lose their friction row. Its impulse is held between -0 and 0, so it
//   never pushes anything, yet Bullet solves it in every iteration next to its contact row.
// - Shallow overlaps between bodies under gravity (stacked cubes at rest) are pushed apart by
//   velocity instead of by a split position impulse: a stack then settles in half the
//   iterations. Deeper overlaps and those of moving bodies (a landing cube) and every contact of a body that moves
//   without gravity (balls, pickups) keep the split impulse, so no cube hops off a landing and no bounce gains or loses
//   speed.
#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>

namespace rg {

class ContactSolver final : public btSequentialImpulseConstraintSolver {
public:
    // Overlaps up to this deep between bodies under gravity are pushed apart by velocity.
    static constexpr btScalar kSettleDepth = 0.003f;
    // ... while both move slower than this (units per second): a falling column that lands keeps
    // the split impulse, or the overlaps of all its cubes, pushed apart by velocity at once, add
    // up to a hop of its upper cubes.
    static constexpr btScalar kSettleSpeed = 0.1f;

protected:
    btScalar solveGroupCacheFriendlySetup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                                          int numManifolds, btTypedConstraint** constraints, int numConstraints,
                                          const btContactSolverInfo& info, btIDebugDraw* debugDrawer) override;

private:
    void DropFrictionlessRows();
    void SettleShallowOverlapsByVelocity();
    bool MovesWithoutGravity(int solverBody) const;
    bool MovesFast(int solverBody) const;
};

}  // namespace rg
