// Index: constants and helpers · construction · Simulate · sync from the scene · bodies ·
// after a step (free motion, write-back, contact begins) · queries.
#include "platform/physics/BulletWorld.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/physics/PhysicsComponents.h"

namespace rg {
namespace {

// Continuous collision stops a fast body at its first hit within the step (the response comes in
// the next step); the speculative contacts Bullet would also add are not used.
class DynamicsWorld final : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void createPredictiveContacts(btScalar) override { releasePredictiveContacts(); }
};

// --- Constants and helpers ----------------------------------------------------------------

// Contact points nearer than this (or pushed apart by the solver) make a pair touch.
constexpr float kTouchDistance = 0.005f;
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

struct WakeCallback : btBroadphaseAabbCallback {
    bool process(const btBroadphaseProxy* proxy) override {
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (btRigidBody* body = btRigidBody::upcast(object); body && !body->isStaticOrKinematicObject())
            body->activate(true);
        return true;
    }
};

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    bool hit = false;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        if (cp.getDistance() < -kQuerySlop) hit = true;
        return 0;
    }
};

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// Poses of objects in scene order; siblings share their parent's world transform.
class BulletWorld::PoseCache {
public:
    Pose Of(const GameObject& o) {
        const Transform& tr = o.transform;
        const GameObject* parent = tr.Parent();
        if (!parent) return {o.ActiveSelf(), tr.localPosition, tr.localRotation, tr.localScale};
        if (parent != parent_) {
            parent_ = parent;
            world_ = parent->transform.LocalToWorld();
            rotation_ = parent->transform.Rotation();
            scale_ = parent->transform.LossyScale();
            active_ = parent->ActiveInHierarchy();
        }
        // The same arithmetic as Transform::Position, Rotation and LossyScale.
        return {active_ && o.ActiveSelf(), glm::vec3(world_ * glm::vec4(tr.localPosition, 1.0f)),
                rotation_ * tr.localRotation, scale_ * tr.localScale};
    }

private:
    const GameObject* parent_ = nullptr;
    glm::mat4 world_{1.0f};
    glm::quat rotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale_{1.0f};
    bool active_ = false;
};

// --- Construction -------------------------------------------------------------------------

BulletWorld::BulletWorld()
    : configuration_(std::make_unique<btDefaultCollisionConfiguration>()),
      dispatcher_(std::make_unique<btCollisionDispatcher>(configuration_.get())),
      broadphase_(std::make_unique<btDbvtBroadphase>()),
      solver_(std::make_unique<btSequentialImpulseConstraintSolver>()),
      world_(std::make_unique<DynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                       configuration_.get())) {
    world_->setGravity({0, kGravity, 0});
    world_->setForceUpdateAllAabbs(false);  // static objects' boxes are updated when they move
    // Penetration is always undone apart from the velocities, so a bounce neither gains nor loses speed.
    world_->getSolverInfo().m_splitImpulsePenetrationThreshold = BT_LARGE_FLOAT;
    world_->getSolverInfo().m_numIterations = 20;  // 16-high stacks of loose cubes sink by 0.015 at most


    gContactAddedCallback = &SettleVerticalContacts;
}

BulletWorld::~BulletWorld() { Clear(); }

void BulletWorld::Clear() {
    for (Tracked& t : tracked_) DropBody(t);
    tracked_.clear();
    touching_.clear();
    recentFirstId_ = 0;
    accumulator_ = 0;
    scene_ = nullptr;
}

// --- Simulate -----------------------------------------------------------------------------

void BulletWorld::Simulate(Scene& scene, float dt, const ContactBegan& onContact) {
    if (scene_ != &scene) {
        Clear();  // ids are only unique within one scene
        scene_ = &scene;
    }
    Sync(scene);  // also while paused, so queries see the scene as it is
    if (dt > 0 && std::isfinite(dt)) accumulator_ += dt;
    const int due = static_cast<int>(std::floor(accumulator_ / kFixedStep + 1e-3f));
    const int steps = std::min(due, kMaxStepsPerFrame);
    accumulator_ = due > kMaxStepsPerFrame ? 0.0f : std::max(0.0f, accumulator_ - steps * kFixedStep);

    std::vector<std::pair<GameObject*, GameObject*>> begun;
    for (int i = 0; i < steps; ++i) {
        if (i > 0) Sync(scene);  // contact handlers of the previous step may have changed the scene
        MoveFreeBodies();
        world_->stepSimulation(kFixedStep, 0, kFixedStep);
        WriteBack();
        begun.clear();
        CollectBegunContacts(begun);
        for (auto& [a, b] : begun) onContact(*a, *b);
    }
}

// --- Sync from the scene ------------------------------------------------------------------

void BulletWorld::Sync(Scene& scene) {
    Merge(scene, 0, 0);
    const auto& objects = scene.Objects();
    recentFirstId_ = objects.empty() ? recentFirstId_ : std::max(recentFirstId_, objects.back()->Id() + 1);
}

void BulletWorld::SyncRecent(Scene& scene) {
    const auto& objects = scene.Objects();
    size_t objectFrom = objects.size();
    while (objectFrom > 0 && objects[objectFrom - 1]->Id() >= recentFirstId_) --objectFrom;
    const auto trackedFrom = std::lower_bound(tracked_.begin(), tracked_.end(), recentFirstId_,
                                              [](const Tracked& t, uint64_t id) { return t.id < id; });
    Merge(scene, objectFrom, static_cast<size_t>(trackedFrom - tracked_.begin()));
}

// Objects are only ever appended to the scene or removed from it, and ids grow with position,
// so the tracked list follows the scene in one pass.
void BulletWorld::Merge(Scene& scene, size_t objectFrom, size_t trackedFrom) {
    const auto& objects = scene.Objects();
    PoseCache poses;
    size_t w = trackedFrom;
    size_t r = trackedFrom;
    for (size_t i = objectFrom; i < objects.size(); ++i) {
        GameObject& o = *objects[i];
        assert(i == objectFrom || objects[i - 1]->Id() < o.Id());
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

void BulletWorld::SyncObject(Tracked& t, GameObject& o, PoseCache& poses) {
    if (o.Components().size() != t.componentCount) {
        t.componentCount = o.Components().size();
        t.rb = o.GetComponent<Rigidbody>();
        t.colliders.clear();
        for (const auto& c : o.Components())
            if (auto* collider = dynamic_cast<Collider*>(c.get())) t.colliders.push_back(collider);
        if (t.colliders.size() > 1)
            Log::Warning("object '" + o.name + "' has several colliders; the first enabled one is used");
    }
    if (!t.rb && t.colliders.empty()) return;

    const Pose pose = poses.Of(o);
    const bool visible = pose.active && !o.IsBeingDestroyed() && pose.scale.x != 0 && pose.scale.y != 0 &&
                         pose.scale.z != 0 && Finite(pose.position) && Finite(pose.scale);
    Collider* collider = nullptr;
    for (Collider* c : t.colliders)
        if (c->enabled) {
            collider = c;
            break;
        }

    ShapeKey key;
    bool shaped = false;
    if (visible && collider) {
        const glm::vec3 scale = glm::abs(pose.scale);
        key.center = collider->center * pose.scale;
        if (const auto* box = dynamic_cast<const BoxCollider*>(collider)) {
            key.halfExtents = glm::abs(box->size) * scale * 0.5f;
            shaped = key.halfExtents.x > 0 && key.halfExtents.y > 0 && key.halfExtents.z > 0;
        } else if (const auto* sphere = dynamic_cast<const SphereCollider*>(collider)) {
            key.sphere = true;
            key.halfExtents = glm::vec3(std::abs(sphere->radius) * std::max({scale.x, scale.y, scale.z}), 0, 0);
            shaped = key.halfExtents.x > 0;
        }
        shaped = shaped && Finite(key.halfExtents) && Finite(key.center);
    }
    if (!shaped) {
        DropBody(t);
        t.freeMotion = visible && t.rb && !t.rb->isKinematic;
        return;
    }
    t.freeMotion = false;

    const Kind kind = !t.rb ? Kind::Static : t.rb->isKinematic ? Kind::Kinematic : Kind::Dynamic;
    if (t.body && (t.body->kind != kind || t.body->shapeKey != key || t.body->trigger != collider->isTrigger))
        DropBody(t);
    if (!t.body)
        CreateBody(t, kind, key, collider->isTrigger, pose);
    else
        UpdateBody(t, pose);
    t.body->object = &o;
}

// --- Bodies -------------------------------------------------------------------------------

void BulletWorld::CreateBody(Tracked& t, Kind kind, const ShapeKey& key, bool trigger, const Pose& pose) {
    auto b = std::make_unique<Body>();
    b->id = t.id;
    b->kind = kind;
    b->trigger = trigger;
    b->shapeKey = key;
    std::unique_ptr<btCollisionShape> base;
    if (key.sphere)
        base = std::make_unique<btSphereShape>(key.halfExtents.x);
    else
        base = std::make_unique<btBoxShape>(ToBt(key.halfExtents));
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
            mask = trigger ? GroupDynamic | GroupKinematic | GroupKinematicTrigger : GroupDynamic | GroupKinematicTrigger;
            break;
    }

    if (kind == Kind::Static) {
        auto object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(b->shape.get());
        object->setWorldTransform(transform);
        object->setRestitution(1);
        object->setFriction(0);
        object->setRollingFriction(0);
        object->setSpinningFriction(0);
        if (trigger) object->setCollisionFlags(object->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        object->setUserPointer(b.get());
        world_->addCollisionObject(object.get(), group, mask);
        object->setActivationState(ISLAND_SLEEPING);  // only moving bodies look for contacts with it
        b->bt = std::move(object);
    } else {
        const Rigidbody& rb = *t.rb;
        const float mass = kind == Kind::Dynamic ? std::max(rb.mass, 1e-3f) : 0.0f;
        btVector3 inertia(0, 0, 0);
        if (mass > 0) b->shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, b->shape.get(), inertia);
        info.m_startWorldTransform = transform;
        info.m_linearDamping = 0;
        info.m_angularDamping = 0;
        info.m_friction = rb.friction;
        info.m_rollingFriction = 0;
        info.m_spinningFriction = 0;
        info.m_restitution = rb.restitution;
        auto body = std::make_unique<btRigidBody>(info);
        int flags = body->getCollisionFlags();
        if (kind == Kind::Kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        if (trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        body->setCollisionFlags(flags);
        body->setUserPointer(b.get());
        b->mass = mass;
        b->restitution = rb.restitution;
        b->friction = rb.friction;
        if (kind == Kind::Dynamic) {
            // Fast bodies sweep a sphere inside their shape along each step's motion.
            const float inner = key.sphere ? key.halfExtents.x
                                           : std::min({key.halfExtents.x, key.halfExtents.y, key.halfExtents.z});
            body->setCcdMotionThreshold(inner * 0.1f);
            body->setCcdSweptSphereRadius(inner * 0.97f);
        }
        world_->addRigidBody(body.get(), group, mask);
        b->bt = std::move(body);
        ApplyRigidbody(*b, rb, true);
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
        if (b.kind != Kind::Static) b.bt->activate(true);
        WakeAround(*b.bt);
        b.position = pose.position;
        b.rotation = pose.rotation;
    }
    if (t.rb) ApplyRigidbody(b, *t.rb, false);
}

void BulletWorld::ApplyRigidbody(Body& b, const Rigidbody& rb, bool created) {
    btRigidBody* body = b.Rigid();
    if (created || rb.restitution != b.restitution || rb.friction != b.friction) {
        body->setRestitution(rb.restitution);
        body->setFriction(rb.friction);
        b.restitution = rb.restitution;
        b.friction = rb.friction;
    }
    if (b.kind != Kind::Dynamic) return;

    bool wake = false;
    if (created || rb.constraints != b.constraints) {
        body->setLinearFactor(LinearFactor(rb.constraints));
        body->setAngularFactor(AngularFactor(rb.constraints));
        if (rb.constraints & FreezeRotation) body->setAngularVelocity({0, 0, 0});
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
    if (btRigidBody* body = btRigidBody::upcast(object))
        world_->removeRigidBody(body);
    else
        world_->removeCollisionObject(object);
    t.body.reset();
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
    for (Tracked& t : tracked_) {
        if (!t.freeMotion) continue;
        Rigidbody& rb = *t.rb;
        glm::vec3 v = rb.velocity;
        if (rb.useGravity) v.y += kGravity * kFixedStep;
        if (rb.constraints & FreezePositionX) v.x = 0;
        if (rb.constraints & FreezePositionY) v.y = 0;
        if (rb.constraints & FreezePositionZ) v.z = 0;
        rb.velocity = v;
        t.object->transform.SetPosition(t.object->transform.Position() + v * kFixedStep);
    }
}

void BulletWorld::WriteBack() {
    for (Tracked& t : tracked_) {
        if (!t.body || t.body->kind != Kind::Dynamic) continue;
        Body& b = *t.body;
        btRigidBody* body = b.Rigid();
        const bool awake = body->isActive();
        if (!awake && !b.awake) continue;  // asleep since the last write
        b.awake = awake;
        Transform& transform = b.object->transform;
        const btTransform& world = body->getWorldTransform();
        transform.SetPosition(ToGlm(world.getOrigin()));
        if ((b.constraints & FreezeRotation) != FreezeRotation) transform.SetRotation(ToGlm(world.getRotation()));
        b.position = transform.Position();
        b.rotation = transform.Rotation();
        b.velocity = ToGlm(body->getLinearVelocity());
        t.rb->velocity = b.velocity;
    }
}

void BulletWorld::CollectBegunContacts(std::vector<std::pair<GameObject*, GameObject*>>& begun) {
    struct Pair {
        uint64_t a, b;
        GameObject* objectA;
        GameObject* objectB;
    };
    std::vector<Pair> now;
    const int manifolds = dispatcher_->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        bool touching = false;
        for (int k = 0; k < m->getNumContacts() && !touching; ++k) {
            const btManifoldPoint& p = m->getContactPoint(k);
            touching = p.getDistance() < kTouchDistance || p.getAppliedImpulse() > 0;
        }
        if (!touching) continue;
        const auto* a = static_cast<const Body*>(m->getBody0()->getUserPointer());
        const auto* b = static_cast<const Body*>(m->getBody1()->getUserPointer());
        if (!a || !b || a == b) continue;
        if (a->id > b->id) std::swap(a, b);
        now.push_back({a->id, b->id, a->object, b->object});
    }
    std::sort(now.begin(), now.end(), [](const Pair& x, const Pair& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; });
    now.erase(std::unique(now.begin(), now.end(), [](const Pair& x, const Pair& y) { return x.a == y.a && x.b == y.b; }),
              now.end());

    std::vector<std::pair<uint64_t, uint64_t>> touching;
    touching.reserve(now.size());
    for (const Pair& p : now) {
        touching.emplace_back(p.a, p.b);
        if (!std::binary_search(touching_.begin(), touching_.end(), touching.back()))
            begun.emplace_back(p.objectA, p.objectB);
    }
    touching_ = std::move(touching);
}

// --- Queries ------------------------------------------------------------------------------

bool BulletWorld::CheckBox(const glm::vec3& center, const glm::vec3& halfExtents) {
    if (!Finite(center) || !Finite(halfExtents) || halfExtents.x <= 0 || halfExtents.y <= 0 || halfExtents.z <= 0) {
        Log::Warning("CheckBox: bad box, nothing overlaps it");
        return false;
    }
    Scene* scene = scene_ ? scene_ : Scene::Current();
    if (scene) {
        scene_ = scene;
        SyncRecent(*scene);  // objects made since the last step are seen at once
    }
    btBoxShape box(ToBt(halfExtents));
    btCollisionObject query;
    query.setCollisionShape(&box);
    query.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    OverlapCallback overlap;
    world_->contactTest(&query, overlap);
    return overlap.hit;
}

}  // namespace rg
