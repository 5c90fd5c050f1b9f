// Placeholder world: moves dynamic bodies by their velocity; no collisions yet.
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsComponents.h"

namespace rg {
namespace {

class SimpleWorld : public PhysicsWorld {
public:
    void Simulate(Scene& scene, float dt, const ContactBegan&) override {
        if (dt <= 0) return;
        for (Rigidbody* rb : scene.FindObjectsOfType<Rigidbody>())
            if (!rb->isKinematic) rb->transform().SetPosition(rb->transform().Position() + rb->velocity * dt);
    }
    bool CheckBox(const glm::vec3&, const glm::vec3&) override { return false; }
    void Clear() override {}
};

}  // namespace

std::unique_ptr<PhysicsWorld> MakeBulletPhysics() { return std::make_unique<SimpleWorld>(); }

}  // namespace rg
