#pragma once
// The scene: every object in creation order, tag searches, instantiation from templates,
// destruction at the end of the frame (or after a delay of scaled time), and scene loads by name.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/StepList.h"

namespace rg {

class UiFocus;

class Scene {
public:
    using Builder = std::function<void(Scene&)>;

    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // --- Building ---------------------------------------------------------------------
    // Creates an empty active object. Builders use it; components added to it are awoken
    // by AwakeAll (scene load) or by Instantiate (run time).
    GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
    // Creates a copy of the template (with its children) under the parent; its components
    // are awoken at once and start before their first frame step, on the next frame.
    GameObject* Instantiate(const GameObject& original, GameObject* parent = nullptr);

    // --- Searching (active objects not being destroyed) ---------------------------------
    GameObject* FindWithTag(std::string_view tag) const;
    std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
    int CountWithTag(std::string_view tag) const;
    // The T of the first object with the tag, as FindWithTag finds it; null without one.
    template <class T>
    T* FindComponentWithTag(std::string_view tag) const {
        const GameObject* o = FindWithTag(tag);
        return o ? o->GetComponent<T>() : nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType() const {
        std::vector<T*> out;
        constexpr unsigned traits = T::kDeclaredTraits;  // objects without them have no T
        for (const auto& o : objects_)
            if ((o->traits_ & traits) == traits && o->ActiveInHierarchy() && !o->IsBeingDestroyed())
                for (const auto& c : o->Components())
                    if (T* t = c->As<T>()) out.push_back(t);
        return out;
    }
    const std::vector<std::unique_ptr<GameObject>>& Objects() const { return objects_; }
    bool Contains(const GameObject* object) const;

    // --- Destruction ------------------------------------------------------------------
    // A request: takes effect at the end of the frame, or once `delay` seconds of scaled time
    // have passed. Repeated requests destroy once (the earliest wins).
    void Destroy(GameObject* object, float delay = 0.0f);

    // --- Scene loads ------------------------------------------------------------------
    static void RegisterBuilder(const std::string& name, Builder builder);
    // A request that takes effect at the end of the frame.
    void LoadScene(const std::string& name);
    const std::string& Name() const { return name_; }
    // Destroys everything and builds the named scene now (used at start-up and for loads).
    bool BuildNow(const std::string& name);
    // Called with the scene's name right before every build, once the old objects are gone.
    void SetBeforeBuild(std::function<void(const std::string&)> hook) { beforeBuild_ = std::move(hook); }
    // The id the next object made will have; ids only grow.
    uint64_t NextObjectId() const { return nextId_; }
    // The keyboard focus of the UI that runs this scene (its engine's), or null.
    const UiFocus* KeyFocus() const { return keyFocus_; }
    void SetKeyFocus(const UiFocus* focus) { keyFocus_ = focus; }

    // --- Frame steps, run by the engine ---------------------------------------------------
    void AwakeAll();
    void RunStarts();
    void RunUpdates();
    void RunRoutines();
    void EndOfFrame();
    void DispatchTrigger(GameObject& self, GameObject& other);

    // The scene that game code reaches through the static helpers (one at a time).
    static Scene* Current();
    static void SetCurrent(Scene* scene);

    // Counts for dumps and benchmarks.
    int64_t LoadCount() const { return loads_; }

    // --- Bookkeeping of objects and components -------------------------------------------
    // Objects with a component of the trait, in creation order: TraitPhysical (what the physics
    // world mirrors), TraitUiLayout (what the UI layout step reads) or TraitCamera.
    const std::vector<GameObject*>& ObjectsWith(ComponentTrait trait) const { return listed_[ListIndex(trait)]; }
    // Grows whenever an object's active flag or parent changes (cached active flags go stale).
    uint64_t HierarchyVersion() const { return hierarchyVersion_; }
    const uint64_t& HierarchyVersionRef() const { return hierarchyVersion_; }
    void HierarchyChanged() { ++hierarchyVersion_; }
    // Grows whenever an object is made, re-parented or removed, or gains a component that places a
    // UI element: walks of the object tree cached before go stale.
    uint64_t TreeVersion() const { return treeVersion_; }
    void TreeChanged() { ++treeVersion_; }
    // The objects that place a UI element (TraitUiRect), in the order of a depth-first walk from
    // the root objects in creation order through each object's children in their order, whether
    // shown or not. Kept until the tree changes.
    const std::vector<GameObject*>& UiRectsInTreeOrder() const;
    // Those of them active in the hierarchy, in the same order; kept until the tree or the
    // hierarchy changes.
    const std::vector<GameObject*>& ActiveUiRectsInTreeOrder() const;
    // A component attached to one of this scene's objects joins the lists of the steps it has.
    void Adopt(Component& component);
    // A component that had no waiting routine started one.
    void ListForRoutines(Component& component);

private:
    struct StepOrder {
        std::pair<uint64_t, uint32_t> operator()(const Component& c) const { return {c.owner_->Id(), c.slot_}; }
    };
    using ComponentSteps = StepList<Component, StepOrder>;

    GameObject& NewObject(std::string name, GameObject* parent);
    GameObject& CloneRecursive(const GameObject& original, GameObject* parent, CloneMap& map);
    void DestroyNow(GameObject* object, bool runDestroySteps);
    void RemoveDestroyed();
    void Clear();
    static bool Runnable(const GameObject& o) { return o.ActiveInHierarchy() && !o.IsBeingDestroyed(); }

    std::vector<std::unique_ptr<GameObject>> objects_;
    const UiFocus* keyFocus_ = nullptr;
    struct PendingDestroy {
        GameObject* object;
        double at;  // scaled time
    };
    std::vector<PendingDestroy> pending_;
    std::string pendingLoad_;
    std::string name_;
    uint64_t nextId_ = 1;
    int64_t loads_ = 0;
    std::function<void(const std::string&)> beforeBuild_;
    ComponentSteps starts_;  // not started yet
    // Not started, on objects that did not run at the last start step: set aside until the
    // hierarchy changes (an object's activity cannot change before), in step order.
    std::vector<Component*> dormantStarts_;
    uint64_t dormantVersion_ = 0;  // the hierarchy's version when they were set aside
    void WakeDormantStarts();
    ComponentSteps updates_;   // with a frame step
    ComponentSteps routines_;  // with waiting routines (or had them at the last routine step)
    static constexpr ComponentTrait kListedTraits[] = {TraitPhysical, TraitUiLayout, TraitCamera};
    static size_t ListIndex(ComponentTrait trait);
    std::vector<GameObject*> listed_[std::size(kListedTraits)];
    uint64_t hierarchyVersion_ = 1;
    uint64_t treeVersion_ = 1;
    size_t doomedCount_ = 0;  // objects marked as being destroyed and not yet removed
    mutable std::vector<GameObject*> uiRectsInTreeOrder_;
    mutable uint64_t uiRectsVersion_ = 0;
    mutable std::vector<GameObject*> activeUiRects_;
    mutable uint64_t activeUiRectsTree_ = 0;
    mutable uint64_t activeUiRectsHierarchy_ = 0;
};

// Shorthands used by game code.
inline Scene& CurrentScene() { return *Scene::Current(); }
// Scene::FindComponentWithTag in the current scene; null without a scene.
template <class T>
T* FindComponentWithTag(std::string_view tag) {
    const Scene* s = Scene::Current();
    return s ? s->FindComponentWithTag<T>(tag) : nullptr;
}
void Destroy(GameObject* object, float delay = 0.0f);
GameObject* Instantiate(const GameObject& original, GameObject* parent = nullptr);

}  // namespace rg
