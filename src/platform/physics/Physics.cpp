/*
 * Passes static calls on to the world pointer held by the current EngineContext; while that
 * pointer is null, CheckBox reports no overlap.
 */
#include "platform/physics/Physics.h"

#include "platform/core/EngineContext.h"

namespace rg {
namespace {
PhysicsWorld*& WorldPointer() { return EngineContext::Current().physics; }
}  // namespace

bool Physics::CheckBox(const glm::vec3& center, const glm::vec3& halfExtents) {
    return WorldPointer() && WorldPointer()->CheckBox(center, halfExtents);
}
void Physics::SetWorld(PhysicsWorld* world) { WorldPointer() = world; }

}  // namespace rg
