/*
 * Reads a body's velocity, adjusts it and writes it back, keeping no state between calls.
 */
#include "field/Moviment.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "game/Utils.h"
#include "platform/physics/PhysicsComponents.h"

namespace Moviment {

void AdaptarALaVelocitat(rg::Rigidbody& rb, float s) {
    const glm::vec3 v = rb.Velocity();
    const float m = glm::length(v);
    // A zero length has no direction and would divide by zero below.
    if (m == 0.0f) {
        rb.SetVelocity({1.0f, 0.0f, 2.0f});
        return;
    }
    // For (3, 0, 4) and s = 2 the length is 5 and the result (1.2, 0, 1.6).
    rb.SetVelocity({v.x / m * s, v.y / m * s, v.z / m * s});
}

bool DesviarDelsEixos(rg::Rigidbody& rb, float llindar) {
    const glm::vec3 v = rb.Velocity();
    if (std::abs(v.x) >= llindar && std::abs(v.z) >= llindar) return false;
    float x = v.x;
    float z = v.z;
    if (std::abs(v.x) < llindar) x = Utils::Probab50PerCent() ? -llindar : llindar;
    if (std::abs(v.z) < llindar) z = Utils::Probab50PerCent() ? -llindar : llindar;
    rb.SetVelocity({x, v.y, z});
    return true;
}

}  // namespace Moviment
