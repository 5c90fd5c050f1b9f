/*
 * Creates the Bullet-backed world behind the PhysicsWorld interface; the caller owns it.
 */
#include "platform/physics/BulletWorld.h"

namespace rg {

std::unique_ptr<PhysicsWorld> MakeBulletPhysics() { return std::make_unique<BulletWorld>(); }

}  // namespace rg
