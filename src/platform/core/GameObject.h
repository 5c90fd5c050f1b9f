#pragma once
// Scene objects: a name, a tag, an active flag, a transform and components.
// An inactive object and its children are neither updated, drawn, nor found by tag.
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "platform/core/Component.h"

namespace rg {

class Scene;
class GameObject;

class Transform {
public:
    glm::vec3 localPosition{0.0f};
    glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale{1.0f};

    GameObject* Parent() const { return parent_; }
    const std::vector<GameObject*>& Children() const { return children_; }
    void SetParent(GameObject* parent, bool keepWorldPosition = true);

    glm::mat4 LocalToWorld() const;
    // A root at the origin, unturned and unscaled, told by the bits of its fields (so not at -0):
    // its LocalToWorld is exactly the identity, its Rotation and LossyScale exactly its own.
    bool IsRootAtRest() const;
    glm::vec3 Position() const;
    void SetPosition(const glm::vec3& world);
    glm::quat Rotation() const;
    void SetRotation(const glm::quat& world);
    glm::vec3 LossyScale() const;                       // world scale, ignoring rotation skew
    void Rotate(const glm::vec3& axis, float degrees);  // about a world axis

private:
    friend class GameObject;
    friend class Scene;
    GameObject* owner_ = nullptr;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
};

class GameObject {
public:
    std::string name;
    std::string tag;
    Transform transform;

    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    bool ActiveSelf() const { return active_; }
    bool ActiveInHierarchy() const {
        return activeVersion_ == *hierarchyVersion_ ? activeInHierarchy_ : WorkOutActiveInHierarchy();
    }
    void SetActive(bool active);

    // True from the moment its destruction takes effect (its destroyed step is running or done).
    bool IsBeingDestroyed() const { return destroying_; }

    Scene& GetScene() const { return *scene_; }
    uint64_t Id() const { return id_; }

    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        Attach(std::move(c));
        return ref;
    }
    template <class T>
    T* GetComponent() const {
        if (!(kinds_ & KindBit<T>())) return nullptr;
        for (const auto& c : components_)
            if (T* t = c->As<T>()) return t;
        return nullptr;
    }
    template <class T>
    T* GetComponentInChildren() const;  // this object first, then descendants, active or not
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out) const;

    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }
    // Whether one of its components has the trait (see ComponentTrait).
    bool HasTrait(ComponentTrait trait) const { return (traits_ & trait) != 0; }

    explicit GameObject(Scene& scene, uint64_t id);

private:
    friend class Scene;
    void Attach(std::unique_ptr<Component> c);
    bool WorkOutActiveInHierarchy() const;

    Scene* scene_;
    const uint64_t* hierarchyVersion_;  // the scene's
    uint64_t id_;
    bool active_ = true;
    bool destroying_ = false;
    unsigned traits_ = 0;  // of its components, together
    uint64_t kinds_ = 0;   // the KindMask of its components, together
    // ActiveInHierarchy as last worked out, valid while the scene's hierarchy version is this one.
    mutable bool activeInHierarchy_ = false;
    mutable uint64_t activeVersion_ = 0;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* GameObject::GetComponentInChildren() const {
    if (T* t = GetComponent<T>()) return t;
    for (GameObject* child : transform.Children())
        if (T* t = child->GetComponentInChildren<T>()) return t;
    return nullptr;
}

template <class T>
void GameObject::GetComponentsInChildren(std::vector<T*>& out) const {
    for (const auto& c : components_)
        if (T* t = c->As<T>()) out.push_back(t);
    for (GameObject* child : transform.Children()) child->GetComponentsInChildren(out);
}

}  // namespace rg
