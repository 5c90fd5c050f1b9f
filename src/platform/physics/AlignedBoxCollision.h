#pragma once
// Box against box when both boxes lie along the world axes and neither can turn (static,
// kinematic, or dynamic with every rotation frozen), as stacked cubes, locked cubes and walls do:
// one contact point in the middle of the overlap, on the face of least penetration. Bodies that
// cannot turn feel only the sum of a face's contact impulses, so one point pushes them exactly as
// the four of the general test would, at a quarter of the solver's work. Other box pairs go to
// Bullet's general box test on the same manifold.
#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <btBulletCollisionCommon.h>

namespace rg {

class AlignedBoxCollision final : public btActivatingCollisionAlgorithm {
public:
    AlignedBoxCollision(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0,
                        const btCollisionObjectWrapper* body1);
    ~AlignedBoxCollision() override;
    AlignedBoxCollision(const AlignedBoxCollision&) = delete;
    AlignedBoxCollision& operator=(const AlignedBoxCollision&) = delete;

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo& info, btManifoldResult* result) override;
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;
    }
    void getAllContactManifolds(btManifoldArray& manifolds) override {
        if (manifold_) manifolds.push_back(manifold_);
    }

    struct CreateFunc : btCollisionAlgorithmCreateFunc {
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                       const btCollisionObjectWrapper* body0,
                                                       const btCollisionObjectWrapper* body1) override;
    };

private:
    btPersistentManifold* manifold_ = nullptr;
};

}  // namespace rg
