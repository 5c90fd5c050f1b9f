#pragma once
// The Bullet-backed physics world.
//
// Design note. Bullet objects mirror the scene: before each fixed step every active object with
// an enabled collider gets a Bullet object keyed by GameObject::Id() (a static collision object
// without a Rigidbody or with a kinematic one, a dynamic rigid body otherwise; a kinematic body
// looks for contacts in the step after it appears or moves), and external changes made by
// game code since the last step (teleports, velocities, flags, constraints, scale) are picked up.
// After each step positions and velocities of awake dynamic bodies go back to the scene, and the
// contact pairs that began in the step are reported once each, triggers and physical colliders
// alike; two bodies that physics does not move (static or kinematic) meet only when one is a
// trigger and the other has a Rigidbody. A
// Rigidbody without an enabled collider moves by its velocity and gravity without colliding.
// CheckBox tests the broadphase candidates exactly; triggers count, touching only does not.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/physics/PhysicsWorld.h"

namespace rg {

class BoxCollider;
class Collider;
class Rigidbody;
class SphereCollider;

class BulletWorld final : public PhysicsWorld {
public:
    static constexpr float kFixedStep = 1.0f / 120;
    static constexpr int kMaxStepsPerFrame = 40;  // a third of a second; the rest is dropped
    static constexpr float kGravity = -9.81f;

    BulletWorld();
    ~BulletWorld() override;
    BulletWorld(const BulletWorld&) = delete;
    BulletWorld& operator=(const BulletWorld&) = delete;

    void Simulate(Scene& scene, float dt, const ContactBegan& onContact) override;
    bool CheckBox(const glm::vec3& center, const glm::vec3& halfExtents) override;
    void Clear() override;
    void Bind(Scene& scene) override;

private:
    enum class Kind : uint8_t { Static, Kinematic, Dynamic };

    struct ShapeKey {
        bool sphere = false;
        glm::vec3 halfExtents{0.0f};  // sphere: x is the radius
        glm::vec3 center{0.0f};       // offset in the body's frame, already scaled
        bool operator==(const ShapeKey&) const = default;
    };

    struct Pose {
        bool active = false;
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 scale{1.0f};
        bool operator==(const Pose&) const = default;
    };

    // What the last sync of a body with one collider read from its object, refreshed by the
    // write-back of what physics moved. While all of it is the same the body needs nothing.
    struct Seen {
        bool valid = false;
        Pose pose;
        bool destroying = false;
        bool enabled = false;
        bool trigger = false;
        glm::vec3 center{0.0f};
        glm::vec3 size{0.0f};  // a sphere's radius in x
        glm::vec3 velocity{0.0f};
        bool kinematic = false;
        bool useGravity = false;
        bool continuous = false;
        unsigned constraints = 0;
        float mass = 0;
        float restitution = 0;
        float friction = 0;
        bool operator==(const Seen&) const = default;
    };

    struct Body {
        uint64_t id = 0;
        GameObject* object = nullptr;  // refreshed at every sync; valid until the frame ends
        Rigidbody* rb = nullptr;       // likewise; none for a static object
        size_t rigidIndex = 0;         // in rigid_
        Kind kind = Kind::Static;
        bool trigger = false;
        ShapeKey shapeKey;
        std::unique_ptr<btCollisionShape> child;  // the collider's shape when it has an offset
        std::unique_ptr<btCollisionShape> shape;
        std::unique_ptr<btCollisionObject> bt;
        // What the scene held when last synced or written back, to notice changes by game code.
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 velocity{0.0f};
        unsigned constraints = 0;
        bool useGravity = false;
        bool continuous = false;
        float mass = 0;
        float restitution = 0;
        float friction = 0;
        bool awake = true;
        // What the scene held at the last sync or write-back (bodies with one collider).
        Seen seen;
        // Partners with a higher id touching this body after the last step, and during this one
        // (rebuilt while the body is awake, updated in place while it sleeps).
        std::vector<uint64_t> touching;
        std::vector<uint64_t> touchingNow;
        btRigidBody* Rigid() const { return static_cast<btRigidBody*>(bt.get()); }  // dynamic bodies only
    };

    // One per scene object with physics components.
    struct Tracked {
        uint64_t id = 0;
        GameObject* object = nullptr;
        size_t componentCount = static_cast<size_t>(-1);
        Rigidbody* rb = nullptr;
        struct Shape {
            Collider* collider;
            const BoxCollider* box;  // one of the two is set
            const SphereCollider* sphere;
        };
        std::vector<Shape> colliders;
        std::unique_ptr<Body> body;
    };

    class PoseCache;
    struct BoxQuery;
    struct PairFilter;

    void Sync(Scene& scene);
    void SyncRecent(Scene& scene);
    void Merge(Scene& scene, size_t objectFrom, size_t trackedFrom);
    void SyncObject(Tracked& t, GameObject& o, PoseCache& poses);
    void SyncBody(Tracked& t, GameObject& o, const Pose& pose);
    static Seen SeenOf(const Tracked& t, const GameObject& o, const Pose& pose);
    static bool AsSeen(const Seen& seen, const Tracked& t, const GameObject& o, const Pose& pose);
    void CreateBody(Tracked& t, Kind kind, const ShapeKey& key, bool trigger, const Pose& pose);
    void UpdateBody(Tracked& t, const Pose& pose);
    void DropBody(Tracked& t);
    void ApplyRigidbody(Body& b, const Rigidbody& rb, bool created);
    void LookAroundOnce(Body& b);
    void RestLookers();
    void WakeAround(const btCollisionObject& object);
    void MoveFreeBodies();
    void WriteBack();
    void CollectBegunContacts(std::vector<std::pair<GameObject*, GameObject*>>& begun);

    std::unique_ptr<btDefaultCollisionConfiguration> configuration_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btCollisionAlgorithmCreateFunc> sphereBox_;
    std::unique_ptr<btCollisionAlgorithmCreateFunc> boxSphere_;
    std::unique_ptr<btCollisionAlgorithmCreateFunc> boxBox_;
    std::unique_ptr<btBroadphaseInterface> broadphase_;
    std::unique_ptr<PairFilter> pairFilter_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;

    Scene* scene_ = nullptr;
    std::vector<Tracked> tracked_;                          // in scene order, which is increasing id order
    std::vector<Body*> rigid_;                              // kinematic and dynamic bodies
    std::vector<Body*> lookingOnce_;                        // kinematic bodies active for one step
    std::vector<std::pair<GameObject*, Rigidbody*>> free_;  // Rigidbodies without a usable collider
    bool collectFree_ = false;                              // set during a full sync
    uint64_t recentFirstId_ = 0;  // objects from this id on were seen after the last full sync
    float accumulator_ = 0;
    bool boundsStale_ = false;  // moving bodies' broadphase boxes trail them after a step
};

}  // namespace rg
