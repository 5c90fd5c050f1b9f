#pragma once
// The physics world behind the engine: fixed steps with contact-begin events, and queries. Game
// code asks through the Physics facade (platform/Facades.h).
#include <functional>
#include <memory>

#include <glm/vec3.hpp>

namespace rg {

// Grows whenever the simulation changes what a recorded game plays out to: a replay recorded
// under another revision is another build's.
inline constexpr int kSimulationRevision = 2;

class Scene;
class GameObject;

class PhysicsWorld {
public:
    using ContactBegan = std::function<void(GameObject& a, GameObject& b)>;
    virtual ~PhysicsWorld() = default;

    // Advances by dt seconds of scaled time in fixed steps (none at dt 0), reporting every contact
    // that began during a step after that step.
    virtual void Simulate(Scene& scene, float dt, const ContactBegan& onContact) = 0;
    // True when any collider overlaps the axis-aligned box (triggers included).
    virtual bool CheckBox(const glm::vec3& center, const glm::vec3& halfExtents) = 0;
    // Forgets every body (the scene is being rebuilt).
    virtual void Clear() = 0;
    // The scene whose objects the world mirrors, queries before its first step included.
    virtual void Bind(Scene& scene) = 0;
};

// Bullet-backed world.
std::unique_ptr<PhysicsWorld> MakeBulletPhysics();

}  // namespace rg
