/*
 * Hands the box query of the Physics facade to the current engine context's world, asserting
 * beforehand that there is one to ask.
 */
#include "platform/Facades.h"
#include "platform/physics/PhysicsWorld.h"

#include "platform/core/Assert.h"
#include "platform/core/EngineContext.h"

namespace rg {

bool Physics::CheckBox(const glm::vec3& center, const glm::vec3& halfExtents) {
    PhysicsWorld* world = EngineContext::Current().physics;
    RG_ASSERT(world, "Physics::CheckBox with no physics world: no engine is running");
    return world->CheckBox(center, halfExtents);
}

}  // namespace rg
