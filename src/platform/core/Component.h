#pragma once
// Components and their steps: created (Awake), scene start (Start, before the first frame
// step), every frame (Update), trigger contact begins (OnTriggerEnter) and destroyed (OnDestroy).
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Routine.h"

namespace rg {

class GameObject;
class Transform;

// Maps objects of a template to their copies while an object is instantiated.
using CloneMap = std::unordered_map<const GameObject*, GameObject*>;

class Component {
public:
    Component() = default;
    Component(const Component& other) : enabled(other.enabled) {}
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    bool enabled = true;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    bool HasStarted() const { return started_; }

    virtual void Awake() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnTriggerEnter(GameObject& /*other*/) {}
    virtual void OnDestroy() {}
    // An animation clip on this object reached an event naming an operation.
    virtual void OnAnimationEvent(const std::string& /*operation*/) {}

    virtual std::unique_ptr<Component> Clone() const = 0;
    // After a copy is made, references to objects inside the copied template are redirected.
    virtual void RemapReferences(const CloneMap& /*map*/) {}

    // Starts a waiting routine on this component: it runs at once up to its first wait.
    void StartRoutine(Routine routine);
    void StopAllRoutines() { routines_.clear(); }
    size_t RoutineCount() const { return routines_.size(); }

private:
    friend class GameObject;
    friend class Scene;
    GameObject* owner_ = nullptr;
    bool awoken_ = false;
    bool started_ = false;
    std::vector<Routine> routines_;
};

// Gives a component its Clone by copy construction.
template <class Derived, class Base = Component>
class ComponentOf : public Base {
public:
    using Base::Base;
    std::unique_ptr<Component> Clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

}  // namespace rg
