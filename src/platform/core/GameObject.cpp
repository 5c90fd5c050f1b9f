/*
 * Works out world transforms by walking up the parent chain, keeps parent and child links in step,
 * and caches whether an object and its ancestors are active. No world matrix is stored: a read
 * composes the local fields afresh, so a moved parent shows in its children at once. Changes to
 * links or active flags are reported to the scene, and a cached active state holds only while the
 * scene's hierarchy version stays the same.
 */
#include "platform/core/GameObject.h"

#include <cstdint>
#include <cstring>

#include <algorithm>
#include <atomic>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Scene.h"

namespace rg {

// --- Transform ----------------------------------------------------------------------------

glm::mat4 Transform::LocalToWorld() const {
    // Applied right to left: scale, turn, move. With scale 2 and position (1, 0, 0), unturned, the
    // local point (1, 0, 0) lands at (3, 0, 0).
    glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition) * glm::mat4_cast(localRotation) *
                      glm::scale(glm::mat4(1.0f), localScale);
    return parent_ ? parent_->transform.LocalToWorld() * local : local;
}

namespace {

// The bits of the floats of a value, or-ed together after an exclusive or with `expected`'s: 0
// when every bit is the same. Without a branch: cubes read their position every frame.
template <class V>
uint32_t BitsDiffer(const V& value, const V& expected) {
    // The loop reads whole 32-bit words; another size would make the last read run past the value.
    static_assert(sizeof(V) % sizeof(uint32_t) == 0);
    uint32_t diff = 0;
    for (size_t i = 0; i < sizeof(V); i += sizeof(uint32_t)) {
        uint32_t a = 0;
        uint32_t b = 0;
        std::memcpy(&a, reinterpret_cast<const unsigned char*>(&value) + i, sizeof a);
        std::memcpy(&b, reinterpret_cast<const unsigned char*>(&expected) + i, sizeof b);
        diff |= a ^ b;
    }
    return diff;
}

// Whether every component is finite (its exponent bits are not all set).
bool FiniteBits(const glm::vec3& v) {
    constexpr uint32_t kExponent = 0x7f800000u;
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t z = 0;
    std::memcpy(&x, &v.x, sizeof x);
    std::memcpy(&y, &v.y, sizeof y);
    std::memcpy(&z, &v.z, sizeof z);
    // The single & evaluates all three tests without branching.
    return ((x & kExponent) != kExponent) & ((y & kExponent) != kExponent) & ((z & kExponent) != kExponent);
}

}  // namespace

bool Transform::IsRootAtRest() const {
    // Equal bits are stricter than equal meaning: rotation (-1, 0, 0, 0) also turns nothing but
    // fails here, and Position then takes the matrix path.
    const uint32_t moved = BitsDiffer(localPosition, glm::vec3(0.0f)) |
                           BitsDiffer(localRotation, glm::quat(1, 0, 0, 0)) | BitsDiffer(localScale, glm::vec3(1.0f));
    return !parent_ && moved == 0;
}

glm::vec3 Transform::Position() const {
    if (!parent_) return localPosition;
    // Under a container at rest the parent's matrix is the identity; adding 0 gives what
    // multiplying by it gives, a -0 turned to +0 included.
    if (parent_->transform.IsRootAtRest() && FiniteBits(localPosition)) return localPosition + glm::vec3(0.0f);
    // Non-finite positions come here too: infinity times a zero of the matrix gives NaN, which the
    // plain addition above would not reproduce.
    return glm::vec3(parent_->transform.LocalToWorld() * glm::vec4(localPosition, 1.0f));
}

void Transform::SetPosition(const glm::vec3& world) {
    if (!parent_) {
        localPosition = world;
        return;
    }
    const glm::mat4 parentWorld = parent_->transform.LocalToWorld();
    const float det = glm::determinant(parentWorld);
    if (det == 0.0f) return;  // a parent hidden by scale 0 has no inverse; keep the local position
    // Under an unturned parent at (5, 0, 0) with scale 2, world (9, 0, 0) becomes local (2, 0, 0).
    localPosition = glm::vec3(glm::inverse(parentWorld) * glm::vec4(world, 1.0f));
}

glm::quat Transform::Rotation() const {
    return parent_ ? parent_->transform.Rotation() * localRotation : localRotation;
}

void Transform::SetRotation(const glm::quat& world) {
    // Solves parent * local = world for local, the reverse of Rotation.
    localRotation = parent_ ? glm::inverse(parent_->transform.Rotation()) * world : world;
}

glm::vec3 Transform::LossyScale() const { return parent_ ? parent_->transform.LossyScale() * localScale : localScale; }

void Transform::Rotate(const glm::vec3& axis, float degrees) {
    // Multiplying the turn on the left makes the axis a world axis. The axis is normalised, so it
    // may have any length but zero.
    SetRotation(glm::angleAxis(glm::radians(degrees), glm::normalize(axis)) * Rotation());
}

void Transform::SetParent(GameObject* parent, bool keepWorldPosition) {
    // Both are read before the links change, because they depend on the old parent. Local scale is
    // not adjusted, so the world scale may change.
    const glm::vec3 world = Position();
    const glm::quat worldRotation = Rotation();
    if (parent_) std::erase(parent_->transform.children_, owner_);
    owner_->GetScene().HierarchyChanged();
    owner_->GetScene().TreeChanged();
    parent_ = parent;
    // The new child goes last among its siblings, even when the parent is the same as before;
    // tree-order walks follow this order.
    if (parent_) parent_->transform.children_.push_back(owner_);
    if (keepWorldPosition) {
        SetPosition(world);
        SetRotation(worldRotation);
    }
}

// --- GameObject ---------------------------------------------------------------------------

GameObject::GameObject(Scene& scene, uint64_t id)
    : scene_(&scene), hierarchyVersion_(&scene.HierarchyVersionRef()), id_(id) {
    // SetParent needs this back pointer to reach the scene and to enter the object in its parent's
    // children.
    transform.owner_ = this;
}

bool GameObject::WorkOutActiveInHierarchy() const {
    const GameObject* parent = transform.Parent();
    // Asking the parent through ActiveInHierarchy uses or refreshes its cache as well; an inactive
    // object answers without asking.
    activeInHierarchy_ = active_ && (!parent || parent->ActiveInHierarchy());
    activeVersion_ = *hierarchyVersion_;
    return activeInHierarchy_;
}

void GameObject::SetActive(bool active) {
    // Returning early keeps the cached active states valid when nothing changes.
    if (active == active_) return;
    active_ = active;
    scene_->HierarchyChanged();
}

void GameObject::Attach(std::unique_ptr<Component> c) {
    c->owner_ = this;
    c->slot_ = static_cast<uint32_t>(components_.size());
    components_.push_back(std::move(c));
    // Adopt lists the object under a trait only while the object's mask lacks it; joined first,
    // the trait would keep the object off the list.
    scene_->Adopt(*components_.back());  // before its traits join the object's
    traits_ |= components_.back()->Traits();
    kinds_ |= components_.back()->KindMask();
}

// --- Component ----------------------------------------------------------------------------

uint64_t NextKindBit() {
    // Bits repeat after 64 kinds, so the 65th shares the first one's. A set bit means only that
    // the kind may be present, which is why GetComponent still tries each component.
    static std::atomic<unsigned> next{0};
    return uint64_t{1} << (next++ % 64);
}

Transform& Component::transform() const { return owner_->transform; }

void Component::StartRoutine(Routine routine) {
    // The first stretch runs at once, inside this call; a routine that finishes there is not
    // stored.
    routine.Resume();
    if (routine.Done()) return;
    routines_.push_back(std::move(routine));
    // A component without an owner is not listed yet; Scene::Adopt lists it on attachment if it
    // holds routines.
    if (owner_ && !listedForRoutines_) owner_->GetScene().ListForRoutines(*this);
}

}  // namespace rg
