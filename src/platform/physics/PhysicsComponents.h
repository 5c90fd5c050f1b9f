#pragma once
// Rigid bodies and colliders. The physics world reads these before each fixed step and writes
// the bodies' positions and velocities back after it. Colliders on objects hidden by scale 0
// take no part in collisions or queries.
#include <glm/vec3.hpp>

#include "platform/core/Component.h"

namespace rg {

enum RigidbodyConstraints : unsigned {
    ConstraintNone = 0,
    FreezePositionX = 1u << 0,
    FreezePositionY = 1u << 1,
    FreezePositionZ = 1u << 2,
    FreezeRotationX = 1u << 3,
    FreezeRotationY = 1u << 4,
    FreezeRotationZ = 1u << 5,
    FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
};

class Rigidbody : public ComponentOf<Rigidbody> {
public:
    static constexpr unsigned kDeclaredTraits = TraitPhysical;
    glm::vec3 velocity{0.0f};
    bool isKinematic = false;
    bool useGravity = true;
    unsigned constraints = ConstraintNone;
    float mass = 1;
    float restitution = 1;  // balls, cubes and walls bounce cleanly at 1
    float friction = 0;
    bool continuousCollision = false;

    glm::vec3 Velocity() const { return velocity; }
    void SetVelocity(const glm::vec3& v) { velocity = v; }
};

class Collider : public ComponentBase<Collider> {
public:
    static constexpr unsigned kDeclaredTraits = TraitPhysical;
    bool isTrigger = false;
    glm::vec3 center{0.0f};
    // Physical colliders bounce bodies; a trigger only reports contacts. A collider that is not a
    // trigger also reports contact begins to the components of both objects.
};

class BoxCollider : public ComponentOf<BoxCollider, Collider> {
public:
    glm::vec3 size{1.0f};
};

class SphereCollider : public ComponentOf<SphereCollider, Collider> {
public:
    float radius = 0.5f;
};

}  // namespace rg
