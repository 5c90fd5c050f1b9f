/*
 * Finds the contacts of a box pair, with a short path for boxes on the world axes and Bullet's
 * detector for the rest. CreateFunc builds the algorithm in the dispatcher's memory, and the
 * constructor obtains the manifold that the object keeps until its destructor releases it. Each
 * processCollision call picks one of the two paths, and both report through the same
 * btManifoldResult, which must have the manifold set first.
 */
#include "platform/physics/AlignedBoxCollision.h"

#include <algorithm>
#include <cmath>
#include <new>

#include <BulletCollision/CollisionDispatch/btBoxBoxCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btBoxBoxDetector.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

namespace rg {
namespace {

// The dispatcher's pool holds blocks the size of the largest default algorithm.
static_assert(sizeof(AlignedBoxCollision) <= sizeof(btBoxBoxCollisionAlgorithm));

// An object that is neither static, kinematic nor a rigid body counts as able to turn, which sends
// its pair to the general test.
bool CannotTurn(const btCollisionObject& o) {
    if (o.isStaticOrKinematicObject()) return true;
    const btRigidBody* body = btRigidBody::upcast(&o);
    return body && body->getAngularFactor().isZero();
}

// World half extents of a box whose basis only swaps or flips the axes; false for any other basis.
bool AxisHalfExtents(const btMatrix3x3& basis, const btVector3& half, btVector3& world) {
    // Each row needs exactly one entry of 1 or -1 and zeros elsewhere. With a first row of (0, -1,
    // 0), world x takes the box's y half extent. The comparison is exact, so even a tiny tilt
    // fails, and `world` may then be partly written.
    for (int i = 0; i < 3; ++i) {
        int axes = 0;
        for (int j = 0; j < 3; ++j) {
            const btScalar a = std::abs(basis[i][j]);
            if (a == 1) {
                world[i] = half[j];
                ++axes;
            } else if (a != 0) {
                return false;
            }
        }
        if (axes != 1) return false;
    }
    return true;
}

// Overlapping boxes (touching counts, as in the general test) meet at one point: the middle of
// the overlap on body 1's face across the axis of least penetration.
void AddAlignedContact(const btVector3& c0, const btVector3& h0, const btVector3& c1, const btVector3& h1,
                       btManifoldResult& result) {
    // For example, unit half extents with centres at (0, 1.9, 0) and the origin give overlaps 2,
    // 0.1 and 2. The axis is y, the normal (0, 1, 0), the point (0, 1, 0) and the distance -0.1.
    const btVector3 d = c0 - c1;
    btScalar overlap[3];
    int axis = 0;
    for (int i = 0; i < 3; ++i) {
        overlap[i] = h0[i] + h1[i] - std::abs(d[i]);
        // A gap along one axis is enough to separate the boxes; an overlap of exactly 0 goes on as
        // a touch.
        if (overlap[i] < 0) return;
        if (overlap[i] < overlap[axis]) axis = i;
    }
    btVector3 normal(0, 0, 0);  // from body 1 towards body 0
    // Level centres give +1, so the normal never stays zero.
    normal[axis] = d[axis] < 0 ? -1 : 1;
    btVector3 point;
    for (int i = 0; i < 3; ++i) {
        const btScalar low = std::max(c0[i] - h0[i], c1[i] - h1[i]);
        const btScalar high = std::min(c0[i] + h0[i], c1[i] + h1[i]);
        point[i] = (low + high) / 2;
    }
    // Bullet expects the point on body 1's surface, so the middle found above is replaced along
    // this axis. The negative distance passed next means penetration.
    point[axis] = c1[axis] + normal[axis] * h1[axis];
    result.addContactPoint(normal, point, -overlap[axis]);
}

}  // namespace

AlignedBoxCollision::AlignedBoxCollision(const btCollisionAlgorithmConstructionInfo& ci,
                                         const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1)
    : btActivatingCollisionAlgorithm(ci, body0, body1) {
    // A pair the dispatcher rejects gets no manifold, and processCollision then returns at once.
    if (m_dispatcher->needsCollision(body0->getCollisionObject(), body1->getCollisionObject()))
        manifold_ = m_dispatcher->getNewManifold(body0->getCollisionObject(), body1->getCollisionObject());
}

AlignedBoxCollision::~AlignedBoxCollision() {
    if (manifold_) m_dispatcher->releaseManifold(manifold_);
}

void AlignedBoxCollision::processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                                           const btDispatcherInfo& info, btManifoldResult* result) {
    if (!manifold_) return;
    result->setPersistentManifold(manifold_);
    // The casts hold because BulletWorld registers this algorithm for box against box only.
    const auto* box0 = static_cast<const btBoxShape*>(body0->getCollisionShape());
    const auto* box1 = static_cast<const btBoxShape*>(body1->getCollisionShape());
    const btTransform& t0 = body0->getWorldTransform();
    const btTransform& t1 = body1->getWorldTransform();
    btVector3 h0;
    btVector3 h1;
    // h0 and h1 are complete only when the whole condition holds; the other branch does not read
    // them.
    if (CannotTurn(*body0->getCollisionObject()) && CannotTurn(*body1->getCollisionObject()) &&
        AxisHalfExtents(t0.getBasis(), box0->getHalfExtentsWithMargin(), h0) &&
        AxisHalfExtents(t1.getBasis(), box1->getHalfExtentsWithMargin(), h1)) {
        AddAlignedContact(t0.getOrigin(), h0, t1.getOrigin(), h1, *result);
    } else {
        btDiscreteCollisionDetectorInterface::ClosestPointInput input;
        input.m_maximumDistanceSquared = BT_LARGE_FLOAT;
        input.m_transformA = t0;
        input.m_transformB = t1;
        btBoxBoxDetector(box0, box1).getClosestPoints(input, *result, info.m_debugDraw);
    }
    // Also needed when no point was added: it drops old contacts whose boxes have moved apart.
    result->refreshContactPoints();
}

btCollisionAlgorithm* AlignedBoxCollision::CreateFunc::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0,
    const btCollisionObjectWrapper* body1) {
    // The memory belongs to the dispatcher, hence placement new instead of a plain one.
    void* memory = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(AlignedBoxCollision));
    return new (memory) AlignedBoxCollision(ci, body0, body1);
}

}  // namespace rg
