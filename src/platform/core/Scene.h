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

namespace rg {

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
        for (const auto& o : objects_)
            if (o->ActiveInHierarchy() && !o->IsBeingDestroyed())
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

private:
    GameObject& NewObject(std::string name, GameObject* parent);
    GameObject& CloneRecursive(const GameObject& original, GameObject* parent, CloneMap& map);
    void DestroyNow(GameObject* object, bool runDestroySteps);
    void RemoveDestroyed();
    void Clear();
    static bool Runnable(const GameObject& o) { return o.ActiveInHierarchy() && !o.IsBeingDestroyed(); }

    std::vector<std::unique_ptr<GameObject>> objects_;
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
