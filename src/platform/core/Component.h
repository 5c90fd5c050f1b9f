#pragma once
// Components and their steps: created (Awake), scene start (Start, before the first frame
// step), every frame (Update), trigger contact begins (OnTriggerEnter) and destroyed (OnDestroy).
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/core/Routine.h"

namespace rg {

class GameObject;
class Transform;

// Maps objects of a template to their copies while an object is instantiated.
using CloneMap = std::unordered_map<const GameObject*, GameObject*>;

// One key per component class, for lookups by type that compare pointers instead of the
// run-time type names a dynamic_cast compares: a static local of an inline function is one
// object in the whole program.
template <class T>
const void* ComponentKey() {
    static const char key = 0;
    return &key;
}

// A bit standing for a component class in the mask of the kinds an object holds, handed out at
// the class's first lookup. Classes may share a bit: a mask only rules a kind out, and a lookup
// still compares keys.
uint64_t NextKindBit();
template <class T>
uint64_t KindBit() {
    static const uint64_t bit = NextKindBit();
    return bit;
}

// What a component class takes part in beyond its steps, for the lists the scene keeps.
enum ComponentTrait : unsigned {
    TraitNone = 0,
    TraitUpdate = 1u << 0,    // has a frame step (an Update of its own)
    TraitPhysical = 1u << 1,  // mirrored by the physics world (a rigid body or a collider)
    TraitUiRect = 1u << 2,    // places a UI element (RectTransform)
    TraitUiLayout = 1u << 3,  // read or written by the UI layout step (Text, InputField)
    TraitCamera = 1u << 4,    // a camera (what the projections onto the screen look for)
};

class Component {
public:
    Component() = default;
    Component(const Component& other) : enabled(other.enabled) {}
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    bool enabled = true;

    // The class every component class names for lookups by type (see ComponentBase).
    using KindSelf = Component;
    // Traits a class declares for itself and its subclasses (which keep them); ComponentOf adds
    // TraitUpdate when the class has an Update.
    static constexpr unsigned kDeclaredTraits = TraitNone;
    virtual unsigned Traits() const { return TraitNone; }

    // Whether this component is a T (its class or one of its bases), and the component as a T.
    template <class T>
    bool Is() const {
        static_assert(std::is_same_v<typename T::KindSelf, T>,
                      "derive the component class from ComponentOf or ComponentBase, naming itself");
        return IsKind(ComponentKey<T>());
    }
    template <class T>
    T* As() {
        return Is<T>() ? static_cast<T*>(this) : nullptr;
    }
    template <class T>
    const T* As() const {
        return Is<T>() ? static_cast<const T*>(this) : nullptr;
    }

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

    // The KindBit of this component's class and of each of its bases.
    virtual uint64_t KindMask() const { return KindBit<Component>(); }

protected:
    virtual bool IsKind(const void* key) const { return key == ComponentKey<Component>(); }

private:
    friend class GameObject;
    friend class Scene;
    GameObject* owner_ = nullptr;
    uint32_t slot_ = 0;  // index among the owner's components
    bool awoken_ = false;
    bool started_ = false;
    bool listedForRoutines_ = false;
    std::vector<Routine> routines_;
};

// A component class that other component classes derive from: lookups by type find their
// components as one of these.
template <class Self, class Base = Component>
class ComponentBase : public Base {
public:
    using Base::Base;
    using KindSelf = Self;
    uint64_t KindMask() const override { return KindBit<Self>() | Base::KindMask(); }

protected:
    bool IsKind(const void* key) const override { return key == ComponentKey<Self>() || Base::IsKind(key); }
};

// Gives a component its Clone by copy construction, and its key for lookups by type.
template <class Derived, class Base = Component>
class ComponentOf : public ComponentBase<Derived, Base> {
public:
    using ComponentBase<Derived, Base>::ComponentBase;
    std::unique_ptr<Component> Clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
    unsigned Traits() const override {
        // An Update declared anywhere between Component and Derived is that class's member.
        constexpr bool hasUpdate = !std::is_same_v<decltype(&Derived::Update), void (Component::*)()>;
        return Derived::kDeclaredTraits | (hasUpdate ? TraitUpdate : TraitNone);
    }
};

}  // namespace rg
