#include "platform/physics/Physics.h"

namespace rg {
namespace {
PhysicsWorld*& WorldPointer() {
    static PhysicsWorld* world = nullptr;
    return world;
}
}  // namespace

bool Physics::CheckBox(const glm::vec3& center, const glm::vec3& halfExtents) {
    return WorldPointer() && WorldPointer()->CheckBox(center, halfExtents);
}
void Physics::SetWorld(PhysicsWorld* world) { WorldPointer() = world; }

}  // namespace rg
