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

    // What the last sync of a body with one collider read from its object and components, as
    // they hold it (the local pose, not the world one), refreshed by the write-back of what physics
    // moved. Compared byte for byte: while all of it is the same the body needs nothing. A byte
    // that differs while the value is equal (-0 and +0) costs a sync that changes nothing.
    struct Seen {
        glm::vec3 localPosition{0.0f};
        glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 localScale{1.0f};
        glm::vec3 center{0.0f};
        glm::vec3 size{0.0f};  // a sphere's radius in x
        glm::vec3 velocity{0.0f};
        float mass = 0;
        float restitution = 0;
        float friction = 0;
        unsigned constraints = 0;
        uint32_t flags = 0;             // kSeen...
        uint64_t parentGeneration = 0;  // ParentState::generation of its parent; 0 for a root
        bool operator==(const Seen& other) const;
    };
    // Seen::flags
    static constexpr uint32_t kSeenActive = 1u << 0;
    static constexpr uint32_t kSeenDestroying = 1u << 1;
    static constexpr uint32_t kSeenEnabled = 1u << 2;
    static constexpr uint32_t kSeenTrigger = 1u << 3;
    static constexpr uint32_t kSeenKinematic = 1u << 4;
    static constexpr uint32_t kSeenGravity = 1u << 5;
    static constexpr uint32_t kSeenContinuous = 1u << 6;

    // What a parent of physical objects gives its children's poses, worked out once per pass over
    // the scene. The generation is new whenever that changes, so a child's record holds the
    // generation alone.
    struct ParentState {
        uint64_t id = 0;
        glm::mat4 world{1.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 scale{1.0f};
        bool active = false;
        bool identity = false;  // world, rotation and scale change nothing
        uint64_t pass = 0;      // the pass that worked it out
        uint64_t generation = 0;
    };

    struct Body {
        uint64_t id = 0;
        GameObject* object = nullptr;  // refreshed at every sync; valid until the frame ends
        Rigidbody* rb = nullptr;       // likewise; none for a static object
        size_t dynamicIndex = 0;       // in dynamic_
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
        // What the scene held at the last sync or write-back (bodies with one collider); not
        // trusted while it holds a NaN, which compares unequal to itself.
        Seen seen;
        bool seenValid = false;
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
    [[gnu::noinline]] void SyncChanged(Tracked& t, GameObject& o, PoseCache& poses);
    void SyncBody(Tracked& t, GameObject& o, const Pose& pose);
    static Seen SeenOf(const Tracked& t, const GameObject& o, uint64_t parentGeneration);
    static bool Trustworthy(const Seen& seen, const Pose& pose);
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
    std::vector<Tracked> tracked_;  // in scene order, which is increasing id order
    std::vector<Body*> dynamic_;
    std::vector<btCollisionObject*> lookingOnce_;           // kinematic bodies active for one step
    std::vector<std::pair<GameObject*, Rigidbody*>> free_;  // Rigidbodies without a usable collider
    bool collectFree_ = false;                              // set during a full sync
    std::vector<ParentState> parents_;
    uint64_t parentGenerations_ = 0;
    uint64_t passes_ = 0;         // Merge calls
    uint64_t recentFirstId_ = 0;  // objects from this id on were seen after the last full sync
    float accumulator_ = 0;
    bool boundsStale_ = false;  // moving bodies' broadphase boxes trail them after a step
};

}  // namespace rg
