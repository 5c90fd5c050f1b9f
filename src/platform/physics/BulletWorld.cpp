// Index: constants and helpers · construction · Simulate · sync from the scene · bodies ·
// after a step (free motion, write-back, contact begins) · queries.
#include "platform/physics/BulletWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

#include <BulletCollision/CollisionDispatch/btSphereBoxCollisionAlgorithm.h>

#include "platform/Facades.h"
#include "platform/core/Assert.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/physics/AlignedBoxCollision.h"
#include "platform/physics/ContactSolver.h"
#include "platform/physics/PhysicsComponents.h"

namespace rg {
namespace {

// Continuous collision stops a fast body at its first hit within the step (the response comes in
// the next step); the speculative contacts Bullet would also add are not used.
class DynamicsWorld final : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void createPredictiveContacts(btScalar) override { releasePredictiveContacts(); }
    // Bullet's saves the motion of its kinematic rigid bodies; this world has none (its kinematic
    // bodies are plain collision objects moved by game code).
    void saveKinematicState(btScalar) override {}
    // Bullet's walks every collision object for the active ones. Only rigid bodies and the
    // kinematic bodies looking around for a step after they appear or move are ever active: static
    // objects sleep from the start and nothing forces them awake. Updated in the order of Bullet's
    // array, as Bullet's does, so the broadphase sees the same updates.
    void updateAabbs() override {
        active_.clear();
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
            if (m_nonStaticRigidBodies[i]->isActive()) active_.push_back(m_nonStaticRigidBodies[i]);
        for (btCollisionObject* o : *lookingOnce)
            if (o->isActive()) active_.push_back(o);
        std::sort(active_.begin(), active_.end(), [](const btCollisionObject* a, const btCollisionObject* b) {
            return a->getWorldArrayIndex() < b->getWorldArrayIndex();
        });
        for (btCollisionObject* o : active_) updateSingleAabb(o);
    }
    const std::vector<btCollisionObject*>* lookingOnce = nullptr;  // BulletWorld's

private:
    std::vector<btCollisionObject*> active_;

public:
    // As Bullet's, without the sleeping bodies (a settled board has many). Bodies have no damping.
    void predictUnconstraintMotion(btScalar timeStep) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            if (!body->isStaticOrKinematicObject() && body->isActive())
                body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
        }
    }
};

// --- Constants and helpers ----------------------------------------------------------------

// Contact points nearer than this (or pushed apart by the solver) make a pair touch.
constexpr float kTouchDistance = 0.005f;
// Seconds a body stays slower than Bullet's sleeping thresholds before its island may sleep
// (Bullet's default is 2). Bodies under gravity are that slow only while they rest; a column
// woken by a cube landing on it or breaking under it is solved for this long after it settles.
constexpr float kRestBeforeSleep = 0.5f;
// Overlaps shallower than this are touching only and do not occupy a query box.
constexpr float kQuerySlop = 1e-4f;

// Collision groups: pairs between two bodies that are not dynamic are only kept when one of
// them is a trigger and the other has a Rigidbody.
enum Group : int {
    GroupDynamic = 1 << 0,
    GroupKinematic = 1 << 1,
    GroupStatic = 1 << 2,
    GroupKinematicTrigger = 1 << 3,
    GroupStaticTrigger = 1 << 4,
    GroupAll = (1 << 5) - 1,
};

btVector3 ToBt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
btQuaternion ToBt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
glm::vec3 ToGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
glm::quat ToGlm(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }

btVector3 LinearFactor(unsigned constraints) {
    return {constraints & FreezePositionX ? 0.0f : 1.0f, constraints & FreezePositionY ? 0.0f : 1.0f,
            constraints & FreezePositionZ ? 0.0f : 1.0f};
}
btVector3 AngularFactor(unsigned constraints) {
    return {constraints & FreezeRotationX ? 0.0f : 1.0f, constraints & FreezeRotationY ? 0.0f : 1.0f,
            constraints & FreezeRotationZ ? 0.0f : 1.0f};
}

// Bodies under gravity land without bouncing, so stacks settle; contacts in the board plane
// keep the combined restitution.
bool SettleVerticalContacts(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                            const btCollisionObjectWrapper*, int, int) {
    if (std::abs(cp.m_normalWorldOnB.y()) > 0.7f) cp.m_combinedRestitution = 0;
    return false;
}

bool MovesOnlyVertically(const btCollisionObject& o) {
    const btRigidBody* body = btRigidBody::upcast(&o);
    return body && !body->isStaticOrKinematicObject() && body->getLinearFactor().x() == 0 &&
           body->getLinearFactor().z() == 0;
}

// Besides the groups, drops pairs that can never push each other: a body that moves only
// vertically beside (not above or below) another such body or one that does not move, like
// neighbouring stacked cubes. Their boxes touch side by side without their footprints overlapping.
}  // namespace

struct BulletWorld::PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
            !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
            return false;
        const auto& a = *static_cast<const btCollisionObject*>(p0->m_clientObject);
        const auto& b = *static_cast<const btCollisionObject*>(p1->m_clientObject);
        if (!a.hasContactResponse() || !b.hasContactResponse()) return true;
        const bool va = MovesOnlyVertically(a);
        const bool vb = MovesOnlyVertically(b);
        if (!(va && (vb || b.isStaticOrKinematicObject())) && !(vb && a.isStaticOrKinematicObject())) return true;
        // Proxy boxes are grown by the contact threshold on every side.
        const btScalar grown = 2 * gContactBreakingThreshold + 0.01f;
        auto overlap = [&](int axis) {
            return std::min(p0->m_aabbMax[axis], p1->m_aabbMax[axis]) -
                   std::max(p0->m_aabbMin[axis], p1->m_aabbMin[axis]);
        };
        return overlap(0) > grown && overlap(2) > grown;
    }
};

namespace {

struct WakeCallback : btBroadphaseAabbCallback {
    bool process(const btBroadphaseProxy* proxy) override {
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (btRigidBody* body = btRigidBody::upcast(object); body && !body->isStaticOrKinematicObject())
            body->activate(true);
        return true;
    }
};

// Whether an axis-aligned box and a box with the given basis overlap by more than `slop` along
// every face normal (separating axis test; the edge axes need no slop).
bool BoxesOverlap(const btVector3& aCenter, const btVector3& a, const btVector3& bCenter, const btMatrix3x3& basis,
                  const btVector3& b, btScalar slop) {
    btScalar r[3][3];
    btScalar absR[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            r[i][j] = basis[i][j];
            absR[i][j] = std::abs(r[i][j]) + 1e-6f;
        }
    const btVector3 t = bCenter - aCenter;
    for (int i = 0; i < 3; ++i)
        if (std::abs(t[i]) > a[i] + b[0] * absR[i][0] + b[1] * absR[i][1] + b[2] * absR[i][2] - slop) return false;
    for (int j = 0; j < 3; ++j) {
        const btScalar ra = a[0] * absR[0][j] + a[1] * absR[1][j] + a[2] * absR[2][j];
        if (std::abs(t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j]) > ra + b[j] - slop) return false;
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3;
        const int i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3;
            const int j2 = (j + 2) % 3;
            const btScalar ra = a[i1] * absR[i2][j] + a[i2] * absR[i1][j];
            const btScalar rb = b[j1] * absR[i][j2] + b[j2] * absR[i][j1];
            if (std::abs(t[i2] * r[i1][j] - t[i1] * r[i2][j]) > ra + rb) return false;
        }
    }
    return true;
}

// Whether the pair filter treats the body as one that moves only vertically.
bool VerticalOnly(unsigned constraints) {
    return (constraints & (FreezePositionX | FreezePositionZ)) == (FreezePositionX | FreezePositionZ);
}

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// Poses of objects in scene order. A parent's world transform is worked out once in a pass and
// kept in its state between passes.
class BulletWorld::PoseCache {
public:
    explicit PoseCache(BulletWorld& world) : world_(world), pass_(++world.passes_) {}

    // The generation of the parent's state (0 for a root), to be called before Of.
    uint64_t ParentGeneration(const GameObject& o) {
        const GameObject* parent = o.transform.Parent();
        if (!parent) return 0;
        if (parent != parent_) Enter(*parent);
        return state_->generation;
    }

    Pose Of(const GameObject& o) {
        const Transform& tr = o.transform;
        if (!tr.Parent()) return {o.ActiveSelf(), tr.localPosition, tr.localRotation, tr.localScale};
        ParentGeneration(o);
        const ParentState& p = *state_;
        if (p.identity) return {p.active && o.ActiveSelf(), tr.localPosition, tr.localRotation, tr.localScale};
        // The same arithmetic as Transform::Position, Rotation and LossyScale.
        return {p.active && o.ActiveSelf(), glm::vec3(p.world * glm::vec4(tr.localPosition, 1.0f)),
                p.rotation * tr.localRotation, p.scale * tr.localScale};
    }

private:
    void Enter(const GameObject& parent) {
        parent_ = &parent;
        auto& states = world_.parents_;
        auto found =
            std::find_if(states.begin(), states.end(), [&](const ParentState& s) { return s.id == parent.Id(); });
        if (found == states.end()) {
            states.push_back({});
            found = states.end() - 1;
            found->id = parent.Id();
        }
        state_ = &*found;
        if (state_->pass == pass_) return;
        state_->pass = pass_;
        const bool rest = parent.transform.IsRootAtRest();
        const glm::mat4 world = rest ? glm::mat4(1.0f) : parent.transform.LocalToWorld();
        const glm::quat rotation = rest ? glm::quat(1, 0, 0, 0) : parent.transform.Rotation();
        const glm::vec3 scale = rest ? glm::vec3(1.0f) : parent.transform.LossyScale();
        const bool active = parent.ActiveInHierarchy();
        if (state_->generation != 0 && SameBytes(state_->world, world) && SameBytes(state_->rotation, rotation) &&
            SameBytes(state_->scale, scale) && state_->active == active)
            return;
        state_->world = world;
        state_->rotation = rotation;
        state_->scale = scale;
        state_->active = active;
        state_->identity = world == glm::mat4(1.0f) && rotation == glm::quat(1, 0, 0, 0) && scale == glm::vec3(1);
        state_->generation = ++world_.parentGenerations_;
    }

    template <class T>
    static bool SameBytes(const T& a, const T& b) {
        return std::memcmp(&a, &b, sizeof(T)) == 0;
    }

    BulletWorld& world_;
    const uint64_t pass_;
    const GameObject* parent_ = nullptr;
    ParentState* state_ = nullptr;  // parent_'s; set again by each Enter, the one place parents_ grows
};

// --- Construction -------------------------------------------------------------------------

namespace {

// Bullet's default pools hold 4096 contact manifolds and 4096 pair algorithms, all written when
// the world is made: some 4 MB of memory touched, more than half of what a short headless run (a
// replay verified, a dump) spends before its first frame. Past a pool Bullet takes each further
// one from the heap: the same objects, built the same way, so the same simulation.
btDefaultCollisionConstructionInfo PoolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
}

}  // namespace

BulletWorld::BulletWorld()
    : configuration_(std::make_unique<btDefaultCollisionConfiguration>(PoolSizes())),
      dispatcher_(std::make_unique<btCollisionDispatcher>(configuration_.get())),
      broadphase_(std::make_unique<btDbvtBroadphase>()),
      pairFilter_(std::make_unique<PairFilter>()),
      solver_(std::make_unique<ContactSolver>()),
      world_(
          std::make_unique<DynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), configuration_.get())) {
    // Spheres against boxes exactly, not by the general convex test.
    sphereBox_ = std::make_unique<btSphereBoxCollisionAlgorithm::CreateFunc>();
    boxSphere_ = std::make_unique<btSphereBoxCollisionAlgorithm::CreateFunc>();
    boxSphere_->m_swapped = true;
    dispatcher_->registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, sphereBox_.get());
    dispatcher_->registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, boxSphere_.get());
    boxBox_ = std::make_unique<AlignedBoxCollision::CreateFunc>();
    dispatcher_->registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, boxBox_.get());
    world_->getPairCache()->setOverlapFilterCallback(pairFilter_.get());
    world_->setGravity({0, kGravity, 0});
    world_->setForceUpdateAllAabbs(false);  // static objects' boxes are updated when they move
    // Penetration is undone apart from the velocities, so a bounce neither gains nor loses speed
    // (resting stacks aside, see ContactSolver).
    world_->getSolverInfo().m_splitImpulsePenetrationThreshold = BT_LARGE_FLOAT;
    // With resting stacks settled by velocity (ContactSolver), 16-high stacks of loose cubes sink by
    // 0.011 at most.
    world_->getSolverInfo().m_numIterations = 10;
    static_cast<DynamicsWorld&>(*world_).lookingOnce = &lookingOnce_;
    gContactAddedCallback = &SettleVerticalContacts;
    gDeactivationTime = kRestBeforeSleep;
}

BulletWorld::~BulletWorld() { Clear(); }

void BulletWorld::Clear() {
    for (Tracked& t : tracked_) DropBody(t);
    tracked_.clear();
    free_.clear();
    parents_.clear();
    recentFirstId_ = 0;
    accumulator_ = 0;
}

// --- Simulate -----------------------------------------------------------------------------

void BulletWorld::Bind(Scene& scene) {
    if (scene_ == &scene) return;
    Clear();  // ids are only unique within one scene
    scene_ = &scene;
}

void BulletWorld::Simulate(Scene& scene, float dt, const ContactBegan& onContact) {
    Bind(scene);
    Sync(scene);  // also while paused, so queries see the scene as it is
    if (dt > 0 && std::isfinite(dt)) accumulator_ += dt;
    // Counted in floating point: a huge frame time owes more steps than an int holds.
    const float due = std::floor(accumulator_ / kFixedStep + 1e-3f);
    const int steps = due > kMaxStepsPerFrame ? kMaxStepsPerFrame : static_cast<int>(due);
    accumulator_ = due > kMaxStepsPerFrame ? 0.0f : std::max(0.0f, accumulator_ - steps * kFixedStep);

    std::vector<std::pair<GameObject*, GameObject*>> begun;
    for (int i = 0; i < steps; ++i) {
        if (!begun.empty()) Sync(scene);  // the contact handlers may have changed the scene
        MoveFreeBodies();
        world_->stepSimulation(kFixedStep, 0, kFixedStep);
        boundsStale_ = true;
        WriteBack();
        begun.clear();
        CollectBegunContacts(begun);
        RestLookers();
        for (auto& [a, b] : begun) onContact(*a, *b);
    }
}

// --- Sync from the scene ------------------------------------------------------------------

void BulletWorld::Sync(Scene& scene) {
    free_.clear();
    collectFree_ = true;
    Merge(scene, 0, 0);
    std::erase_if(parents_, [&](const ParentState& p) { return p.pass != passes_; });  // parents no longer seen
    collectFree_ = false;
    recentFirstId_ = std::max(recentFirstId_, scene.NextObjectId());
}

void BulletWorld::SyncRecent(Scene& scene) {
    const auto& objects = scene.ObjectsWith(TraitPhysical);
    size_t objectFrom = objects.size();
    while (objectFrom > 0 && objects[objectFrom - 1]->Id() >= recentFirstId_) --objectFrom;
    const auto trackedFrom = std::lower_bound(tracked_.begin(), tracked_.end(), recentFirstId_,
                                              [](const Tracked& t, uint64_t id) { return t.id < id; });
    Merge(scene, objectFrom, static_cast<size_t>(trackedFrom - tracked_.begin()));
}

// Byte for byte, eight bytes at a time without a branch: the records of a whole scene are compared
// every frame.
inline bool BulletWorld::Seen::operator==(const Seen& other) const {
    static_assert(sizeof(Seen) % sizeof(uint64_t) == 0 && sizeof(Seen) == 104, "Seen has no padding bytes");
    const auto* a = reinterpret_cast<const unsigned char*>(this);
    const auto* b = reinterpret_cast<const unsigned char*>(&other);
    uint64_t diff = 0;
    for (size_t i = 0; i < sizeof(Seen); i += sizeof(uint64_t)) {
        uint64_t x = 0;
        uint64_t y = 0;
        std::memcpy(&x, a + i, sizeof x);
        std::memcpy(&y, b + i, sizeof y);
        diff |= x ^ y;
    }
    return diff == 0;
}

inline BulletWorld::Seen BulletWorld::SeenOf(const Tracked& t, const GameObject& o, uint64_t parentGeneration) {
    const Tracked::Shape& shape = t.colliders.front();
    const Transform& tr = o.transform;
    Seen seen;
    seen.localPosition = tr.localPosition;
    seen.localRotation = tr.localRotation;
    seen.localScale = tr.localScale;
    seen.center = shape.collider->center;
    seen.size = shape.box ? shape.box->size : glm::vec3(shape.sphere->radius, 0, 0);
    uint32_t flags = (o.ActiveSelf() ? kSeenActive : 0) | (o.IsBeingDestroyed() ? kSeenDestroying : 0) |
                     (shape.collider->enabled ? kSeenEnabled : 0) | (shape.collider->isTrigger ? kSeenTrigger : 0);
    if (const Rigidbody* rb = t.rb) {
        seen.velocity = rb->velocity;
        seen.mass = rb->mass;
        seen.restitution = rb->restitution;
        seen.friction = rb->friction;
        seen.constraints = rb->constraints;
        flags |= (rb->isKinematic ? kSeenKinematic : 0) | (rb->useGravity ? kSeenGravity : 0) |
                 (rb->continuousCollision ? kSeenContinuous : 0);
    }
    seen.flags = flags;
    seen.parentGeneration = parentGeneration;
    return seen;
}

// Most objects are as their body saw them last; the rest goes out of line.
inline void BulletWorld::SyncObject(Tracked& t, GameObject& o, PoseCache& poses) {
    if (t.body && t.body->seenValid && o.Components().size() == t.componentCount && t.colliders.size() == 1 &&
        t.body->seen == SeenOf(t, o, poses.ParentGeneration(o))) {
        t.body->object = &o;
        return;
    }
    SyncChanged(t, o, poses);
}

// The scene's objects with physics components are kept in increasing id order, so the tracked
// list follows them in one pass.
void BulletWorld::Merge(Scene& scene, size_t objectFrom, size_t trackedFrom) {
    const auto& objects = scene.ObjectsWith(TraitPhysical);
    PoseCache poses(*this);
    size_t w = trackedFrom;
    size_t r = trackedFrom;
    for (size_t i = objectFrom; i < objects.size(); ++i) {
        GameObject& o = *objects[i];
        RG_ASSERT(i == objectFrom || objects[i - 1]->Id() < o.Id(), "physical objects out of id order");
        if (w == r && r < tracked_.size() && tracked_[r].id == o.Id()) {  // as in the last pass
            Tracked& t = tracked_[r];
            ++w;
            ++r;
            t.object = &o;
            SyncObject(t, o, poses);
            continue;
        }
        while (r < tracked_.size() && tracked_[r].id < o.Id()) DropBody(tracked_[r++]);
        if (r < tracked_.size() && tracked_[r].id == o.Id()) {
            if (w != r) tracked_[w] = std::move(tracked_[r]);
            ++r;
        } else if (w < r) {
            tracked_[w] = Tracked{};
        } else {
            tracked_.insert(tracked_.begin() + static_cast<std::ptrdiff_t>(w), Tracked{});
            ++r;
        }
        Tracked& t = tracked_[w++];
        t.id = o.Id();
        t.object = &o;
        SyncObject(t, o, poses);
    }
    while (r < tracked_.size()) DropBody(tracked_[r++]);
    tracked_.erase(tracked_.begin() + static_cast<std::ptrdiff_t>(w), tracked_.end());
}

void BulletWorld::SyncChanged(Tracked& t, GameObject& o, PoseCache& poses) {
    if (o.Components().size() != t.componentCount) {
        t.componentCount = o.Components().size();
        t.rb = o.GetComponent<Rigidbody>();
        t.colliders.clear();
        for (const auto& c : o.Components()) {
            if (auto* box = c->As<BoxCollider>()) t.colliders.push_back({box, box, nullptr});
            else if (auto* sphere = c->As<SphereCollider>()) t.colliders.push_back({sphere, nullptr, sphere});
        }
        if (t.colliders.size() > 1)
            Log::Warning("object '" + o.name + "' has several colliders; the first enabled one is used");
        if (t.body) t.body->seenValid = false;
    }
    if (!t.rb && t.colliders.empty()) return;

    if (t.colliders.size() != 1) {
        SyncBody(t, o, poses.Of(o));
        if (t.body) t.body->seenValid = false;
        return;
    }
    const Seen seen = SeenOf(t, o, poses.ParentGeneration(o));
    if (t.body && t.body->seenValid && t.body->seen == seen) {
        t.body->object = &o;
        return;
    }
    const Pose pose = poses.Of(o);
    SyncBody(t, o, pose);
    if (!t.body) return;
    t.body->seen = seen;
    t.body->seenValid = Trustworthy(seen, pose);
}

// A record holding a NaN, or made while the pose did, would let a value that never equals itself
// pass as unchanged.
bool BulletWorld::Trustworthy(const Seen& seen, const Pose& pose) {
    const float values[] = {pose.position.x,  pose.position.y, pose.position.z, pose.rotation.x, pose.rotation.y,
                            pose.rotation.z,  pose.rotation.w, pose.scale.x,    pose.scale.y,    pose.scale.z,
                            seen.center.x,    seen.center.y,   seen.center.z,   seen.size.x,     seen.size.y,
                            seen.size.z,      seen.velocity.x, seen.velocity.y, seen.velocity.z, seen.mass,
                            seen.restitution, seen.friction};
    return std::none_of(std::begin(values), std::end(values), [](float v) { return std::isnan(v); });
}

void BulletWorld::SyncBody(Tracked& t, GameObject& o, const Pose& pose) {
    const bool visible = pose.active && !o.IsBeingDestroyed() && pose.scale.x != 0 && pose.scale.y != 0 &&
                         pose.scale.z != 0 && Finite(pose.position) && Finite(pose.scale);
    const Tracked::Shape* shape = nullptr;
    for (const Tracked::Shape& c : t.colliders)
        if (c.collider->enabled) {
            shape = &c;
            break;
        }
    Collider* collider = shape ? shape->collider : nullptr;

    ShapeKey key;
    bool shaped = false;
    if (visible && collider) {
        const glm::vec3 scale = glm::abs(pose.scale);
        key.center = collider->center * pose.scale;
        if (shape->box) {
            key.halfExtents = glm::abs(shape->box->size) * scale * 0.5f;
            shaped = key.halfExtents.x > 0 && key.halfExtents.y > 0 && key.halfExtents.z > 0;
        } else {
            key.sphere = true;
            key.halfExtents = glm::vec3(std::abs(shape->sphere->radius) * std::max({scale.x, scale.y, scale.z}), 0, 0);
            shaped = key.halfExtents.x > 0;
        }
        shaped = shaped && Finite(key.halfExtents) && Finite(key.center);
    }
    if (!shaped) {
        DropBody(t);
        if (visible && t.rb && !t.rb->isKinematic && collectFree_) free_.emplace_back(&o, t.rb);
        return;
    }

    const Kind kind = !t.rb ? Kind::Static : t.rb->isKinematic ? Kind::Kinematic : Kind::Dynamic;
    std::vector<uint64_t> touching;
    if (t.body && (t.body->kind != kind || t.body->shapeKey != key || t.body->trigger != collider->isTrigger ||
                   (kind == Kind::Dynamic && VerticalOnly(t.rb->constraints) != VerticalOnly(t.body->constraints)))) {
        touching = std::move(t.body->touching);  // a rebuilt body goes on touching what it touched
        DropBody(t);
    }
    if (!t.body) {
        CreateBody(t, kind, key, collider->isTrigger, pose);
        t.body->touching = std::move(touching);
    } else {
        UpdateBody(t, pose);
    }
    t.body->object = &o;
    t.body->rb = t.rb;
}

// --- Bodies -------------------------------------------------------------------------------

void BulletWorld::CreateBody(Tracked& t, Kind kind, const ShapeKey& key, bool trigger, const Pose& pose) {
    auto b = std::make_unique<Body>();
    b->id = t.id;
    b->kind = kind;
    b->trigger = trigger;
    b->shapeKey = key;
    std::unique_ptr<btCollisionShape> base;
    if (key.sphere) base = std::make_unique<btSphereShape>(key.halfExtents.x);
    else base = std::make_unique<btBoxShape>(ToBt(key.halfExtents));
    if (key.center != glm::vec3(0.0f)) {
        auto compound = std::make_unique<btCompoundShape>(false, 1);
        compound->addChildShape(btTransform(btQuaternion::getIdentity(), ToBt(key.center)), base.get());
        b->child = std::move(base);
        b->shape = std::move(compound);
    } else {
        b->shape = std::move(base);
    }
    const btTransform transform(ToBt(pose.rotation), ToBt(pose.position));
    b->position = pose.position;
    b->rotation = pose.rotation;

    int group = 0;
    int mask = 0;
    switch (kind) {
        case Kind::Dynamic:
            group = GroupDynamic;
            mask = GroupAll;
            break;
        case Kind::Kinematic:
            group = trigger ? GroupKinematicTrigger : GroupKinematic;
            mask = trigger ? GroupAll : GroupDynamic | GroupKinematicTrigger | GroupStaticTrigger;
            break;
        case Kind::Static:
            group = trigger ? GroupStaticTrigger : GroupStatic;
            mask = GroupDynamic | GroupKinematicTrigger | (trigger ? GroupKinematic : 0);
            break;
    }

    if (kind != Kind::Dynamic) {
        // Static colliders and kinematic bodies alike: nothing moves them but game code.
        auto object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(b->shape.get());
        object->setWorldTransform(transform);
        object->setInterpolationWorldTransform(transform);
        object->setRestitution(1);
        object->setFriction(0);
        object->setRollingFriction(0);
        object->setSpinningFriction(0);
        if (trigger) object->setCollisionFlags(object->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        object->setUserPointer(b.get());
        b->bt = std::move(object);
        if (kind == Kind::Kinematic) {
            b->rb = t.rb;
            ApplyRigidbody(*b, *t.rb, true);
        }
        world_->addCollisionObject(b->bt.get(), group, mask);
        // Only moving bodies look for contacts with a static one; a kinematic one looks once.
        if (kind == Kind::Kinematic) LookAroundOnce(*b);
        else b->bt->setActivationState(ISLAND_SLEEPING);
    } else {
        const Rigidbody& rb = *t.rb;
        const float mass = std::max(rb.mass, 1e-3f);
        btVector3 inertia(0, 0, 0);
        b->shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, b->shape.get(), inertia);
        info.m_startWorldTransform = transform;
        info.m_linearDamping = 0;
        info.m_angularDamping = 0;
        info.m_friction = rb.friction;
        info.m_rollingFriction = 0;
        info.m_spinningFriction = 0;
        info.m_restitution = rb.restitution;
        auto body = std::make_unique<btRigidBody>(info);
        if (trigger) body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        body->setUserPointer(b.get());
        b->mass = mass;
        b->restitution = rb.restitution;
        b->friction = rb.friction;
        b->bt = std::move(body);
        b->rb = t.rb;
        ApplyRigidbody(*b, rb, true);  // before joining: the pair filter reads the linear factor
        world_->addRigidBody(b->Rigid(), group, mask);
        b->dynamicIndex = dynamic_.size();
        dynamic_.push_back(b.get());
    }
    if (kind != Kind::Dynamic) WakeAround(*b->bt);
    t.body = std::move(b);
}

void BulletWorld::UpdateBody(Tracked& t, const Pose& pose) {
    Body& b = *t.body;
    if (pose.position != b.position || pose.rotation != b.rotation) {  // moved by game code
        WakeAround(*b.bt);
        const btTransform transform(ToBt(pose.rotation), ToBt(pose.position));
        b.bt->setWorldTransform(transform);
        b.bt->setInterpolationWorldTransform(transform);  // a teleported kinematic body pushes nothing
        world_->updateSingleAabb(b.bt.get());
        if (b.kind == Kind::Kinematic) LookAroundOnce(b);
        WakeAround(*b.bt);
        b.position = pose.position;
        b.rotation = pose.rotation;
    }
    if (t.rb) ApplyRigidbody(b, *t.rb, false);
}

void BulletWorld::ApplyRigidbody(Body& b, const Rigidbody& rb, bool created) {
    if (created || rb.restitution != b.restitution || rb.friction != b.friction) {
        b.bt->setRestitution(rb.restitution);
        b.bt->setFriction(rb.friction);
        b.restitution = rb.restitution;
        b.friction = rb.friction;
    }
    if (b.kind != Kind::Dynamic) return;
    btRigidBody* body = b.Rigid();

    bool wake = false;
    if (created || rb.constraints != b.constraints) {
        body->setLinearFactor(LinearFactor(rb.constraints));
        body->setAngularFactor(AngularFactor(rb.constraints));
        body->setAngularVelocity(body->getAngularVelocity() * AngularFactor(rb.constraints));
        b.constraints = rb.constraints;
        wake = true;
    }
    if (created || rb.useGravity != b.useGravity) {
        int flags = body->getCollisionFlags();
        if (rb.useGravity) {
            body->setFlags(body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            body->setGravity(world_->getGravity());
            flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
            body->setContactProcessingThreshold(BT_LARGE_FLOAT);
            body->forceActivationState(ACTIVE_TAG);  // settled stacks may sleep
        } else {
            body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            body->setGravity({0, 0, 0});
            flags &= ~btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
            // Only touching contacts push a rolling body: one solved while still apart takes
            // speed off the bounce.
            body->setContactProcessingThreshold(0);
            body->forceActivationState(DISABLE_DEACTIVATION);  // rolling bodies never sleep
        }
        body->setCollisionFlags(flags);
        b.useGravity = rb.useGravity;
        wake = true;
    }
    const float mass = std::max(rb.mass, 1e-3f);
    if (!created && mass != b.mass) {
        btVector3 inertia(0, 0, 0);
        b.shape->calculateLocalInertia(mass, inertia);
        body->setMassProps(mass, inertia);
        body->updateInertiaTensor();
        b.mass = mass;
        wake = true;
    }
    if (created || rb.continuousCollision != b.continuous) {
        // A fast body sweeps a sphere just inside its shape along each step's motion.
        const glm::vec3& h = b.shapeKey.halfExtents;
        const float inner = b.shapeKey.sphere ? h.x : std::min({h.x, h.y, h.z});
        body->setCcdMotionThreshold(rb.continuousCollision ? inner * 0.1f : 0.0f);
        body->setCcdSweptSphereRadius(rb.continuousCollision ? inner * 0.97f : 0.0f);
        b.continuous = rb.continuousCollision;
    }
    if (created || rb.velocity != b.velocity) {
        body->setLinearVelocity(ToBt(rb.velocity) * LinearFactor(rb.constraints));
        b.velocity = rb.velocity;
        wake = true;
    }
    if (wake) body->activate(true);
}

void BulletWorld::DropBody(Tracked& t) {
    if (!t.body) return;
    btCollisionObject* object = t.body->bt.get();
    WakeAround(*object);  // what rested on it falls
    if (t.body->kind == Kind::Dynamic) {
        Body* last = dynamic_.back();
        last->dynamicIndex = t.body->dynamicIndex;
        dynamic_[last->dynamicIndex] = last;
        dynamic_.pop_back();
    }
    if (btRigidBody* body = btRigidBody::upcast(object)) world_->removeRigidBody(body);
    else world_->removeCollisionObject(object);
    std::erase(lookingOnce_, object);
    t.body.reset();
}

// A kinematic body that appears or moves is active for the next step, so that its pairs with
// bodies at rest and with static triggers are looked at once; then it rests like a static one.
void BulletWorld::LookAroundOnce(Body& b) {
    b.bt->activate(true);
    if (std::find(lookingOnce_.begin(), lookingOnce_.end(), b.bt.get()) == lookingOnce_.end())
        lookingOnce_.push_back(b.bt.get());
}

void BulletWorld::RestLookers() {
    for (btCollisionObject* o : lookingOnce_) o->setActivationState(ISLAND_SLEEPING);
    lookingOnce_.clear();
}

void BulletWorld::WakeAround(const btCollisionObject& object) {
    const btBroadphaseProxy* proxy = object.getBroadphaseHandle();
    if (!proxy) return;
    const btVector3 grow(0.05f, 0.05f, 0.05f);
    WakeCallback wake;
    broadphase_->aabbTest(proxy->m_aabbMin - grow, proxy->m_aabbMax + grow, wake);
}

// --- After a step -------------------------------------------------------------------------

void BulletWorld::MoveFreeBodies() {
    for (auto [object, rb] : free_) {
        glm::vec3 v = rb->velocity;
        if (rb->useGravity) v.y += kGravity * kFixedStep;
        if (rb->constraints & FreezePositionX) v.x = 0;
        if (rb->constraints & FreezePositionY) v.y = 0;
        if (rb->constraints & FreezePositionZ) v.z = 0;
        rb->velocity = v;
        object->transform.SetPosition(object->transform.Position() + v * kFixedStep);
    }
}

// Bodies under a parent that does not move them (the scene's containers) take the pose as their
// local one directly, as Transform::SetPosition and SetRotation would.
void BulletWorld::WriteBack() {
    const GameObject* parent = nullptr;
    bool plainParent = true;
    for (Body* b : dynamic_) {
        btRigidBody* body = b->Rigid();
        const bool awake = body->isActive();
        if (!awake && !b->awake) continue;  // asleep since the last write
        b->awake = awake;
        Transform& transform = b->object->transform;
        const btTransform& world = body->getWorldTransform();
        const bool turns = (b->constraints & FreezeRotation) != FreezeRotation;
        if (transform.Parent() != parent) {
            parent = transform.Parent();
            plainParent = !parent || parent->transform.IsRootAtRest() ||
                          (parent->transform.LocalToWorld() == glm::mat4(1.0f) &&
                           parent->transform.Rotation() == glm::quat(1, 0, 0, 0));
        }
        if (plainParent) {
            transform.localPosition = ToGlm(world.getOrigin());
            if (turns) transform.localRotation = ToGlm(world.getRotation());
            b->position = transform.localPosition;
            b->rotation = transform.localRotation;
            b->seen.localPosition = transform.localPosition;
            b->seen.localRotation = transform.localRotation;
        } else {
            transform.SetPosition(ToGlm(world.getOrigin()));
            if (turns) transform.SetRotation(ToGlm(world.getRotation()));
            b->position = transform.Position();
            b->rotation = transform.Rotation();
            b->seenValid = false;  // the next sync reads the pose again
        }
        b->velocity = ToGlm(body->getLinearVelocity());
        b->rb->velocity = b->velocity;
        b->seen.velocity = b->velocity;
        if (std::isnan(b->velocity.x + b->velocity.y + b->velocity.z + b->position.x + b->position.y + b->position.z +
                       b->rotation.x + b->rotation.y + b->rotation.z + b->rotation.w))
            b->seenValid = false;
    }
}

// A pair's state is kept by its body with the lower id. Pairs between two sleeping (or static)
// bodies cannot change and are not looked at.
void BulletWorld::CollectBegunContacts(std::vector<std::pair<GameObject*, GameObject*>>& begun) {
    const int manifolds = dispatcher_->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        if (!m->getBody0()->isActive() && !m->getBody1()->isActive()) continue;
        auto* a = static_cast<Body*>(m->getBody0()->getUserPointer());
        auto* b = static_cast<Body*>(m->getBody1()->getUserPointer());
        if (!a || !b || a == b) continue;
        if (a->id > b->id) std::swap(a, b);
        bool touching = false;
        for (int k = 0; k < m->getNumContacts() && !touching; ++k) {
            const btManifoldPoint& p = m->getContactPoint(k);
            touching = p.getDistance() < kTouchDistance || p.getAppliedImpulse() > 0;
        }
        const auto before = std::find(a->touching.begin(), a->touching.end(), b->id);
        const bool was = before != a->touching.end();
        if (a->bt->isActive()) {
            if (touching && std::find(a->touchingNow.begin(), a->touchingNow.end(), b->id) == a->touchingNow.end())
                a->touchingNow.push_back(b->id);
        } else if (touching && !was) {
            a->touching.push_back(b->id);
        } else if (!touching && was) {
            a->touching.erase(before);
        }
        if (touching && !was) begun.emplace_back(a->object, b->object);
    }
    auto settle = [](Body& b) {
        std::swap(b.touching, b.touchingNow);
        b.touchingNow.clear();
    };
    for (Body* b : dynamic_)
        if (b->bt->isActive()) settle(*b);
    for (btCollisionObject* o : lookingOnce_)  // the kinematic bodies awake
        if (o->isActive()) settle(*static_cast<Body*>(o->getUserPointer()));
    // Report in id order, whatever order Bullet keeps its pairs in.
    std::sort(begun.begin(), begun.end(), [](const auto& x, const auto& y) {
        return x.first->Id() != y.first->Id() ? x.first->Id() < y.first->Id() : x.second->Id() < y.second->Id();
    });
}

// --- Queries ------------------------------------------------------------------------------

// Broadphase candidates, then an exact overlap test against each one's box or sphere.
struct BulletWorld::BoxQuery : btBroadphaseAabbCallback {
    btVector3 center;
    btVector3 half;
    bool hit = false;

    bool process(const btBroadphaseProxy* proxy) override {
        if (hit) return false;
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const auto* body = static_cast<const Body*>(object->getUserPointer());
        if (!body) return true;
        const btTransform& world = object->getWorldTransform();
        const btVector3 shapeCenter = world * ToBt(body->shapeKey.center);
        if (body->shapeKey.sphere) {
            const btScalar radius = body->shapeKey.halfExtents.x - kQuerySlop;
            btVector3 nearest = shapeCenter;
            nearest.setMax(center - half);
            nearest.setMin(center + half);
            hit = radius > 0 && (shapeCenter - nearest).length2() < radius * radius;
        } else {
            const btVector3 extents = ToBt(body->shapeKey.halfExtents);
            hit = BoxesOverlap(center, half, shapeCenter, world.getBasis(), extents, kQuerySlop);
        }
        return !hit;
    }
};

bool BulletWorld::CheckBox(const glm::vec3& center, const glm::vec3& halfExtents) {
    if (!Finite(center) || !Finite(halfExtents) || halfExtents.x <= 0 || halfExtents.y <= 0 || halfExtents.z <= 0) {
        Log::Warning("CheckBox: bad box, nothing overlaps it");
        return false;
    }
    if (scene_) SyncRecent(*scene_);  // objects made since the last step are seen at once
    if (boundsStale_) {
        world_->updateAabbs();  // only the bodies that moved
        boundsStale_ = false;
    }
    BoxQuery query;
    query.center = ToBt(center);
    query.half = ToBt(halfExtents);
    broadphase_->aabbTest(query.center - query.half, query.center + query.half, query);
    return query.hit;
}

}  // namespace rg
