/*
 * Owns a scene's objects, copies and searches them, runs their components' steps and destroys
 * them. Components are filed in lists for starts, updates and routines, which the frame steps walk
 * instead of visiting the objects. Destruction goes in stages: a request is queued, a due object
 * is marked with its descendants and runs its destroyed steps, and RemoveDestroyed frees it after
 * the lists have dropped their pointers. A scene load is queued too, and built at the end of
 * EndOfFrame.
 */
#include "platform/core/Scene.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

#include "platform/Facades.h"
#include "platform/core/Assert.h"
#include "platform/core/EngineContext.h"

namespace rg {
namespace {

std::map<std::string, Scene::Builder>& Builders() { return EngineContext::Current().scenes.builders; }
Scene*& CurrentPointer() { return EngineContext::Current().scenes.current; }

}  // namespace

Scene::Scene() = default;
Scene::~Scene() {
    Clear();
    // Another scene may have become current in the meantime; its pointer must stay.
    if (CurrentPointer() == this) CurrentPointer() = nullptr;
}

Scene* Scene::Current() { return CurrentPointer(); }
void Scene::SetCurrent(Scene* scene) { CurrentPointer() = scene; }

void Scene::RegisterBuilder(const std::string& name, Builder builder) { Builders()[name] = std::move(builder); }

// --- Building -----------------------------------------------------------------------------

GameObject& Scene::NewObject(std::string name, GameObject* parent) {
    // Ids rise with creation and new objects go to the end, so objects_ stays sorted by id. Each
    // object is held by pointer, so references to it survive the vector's growth.
    objects_.push_back(std::make_unique<GameObject>(*this, nextId_++));
    GameObject& o = *objects_.back();
    TreeChanged();
    o.name = std::move(name);
    // Passing false leaves the local fields at their defaults, which puts the new object at its
    // parent's origin.
    if (parent) o.transform.SetParent(parent, false);
    return o;
}

GameObject& Scene::CreateObject(std::string name, GameObject* parent) { return NewObject(std::move(name), parent); }

// Copies a parent before its children, so parents get lower ids. Remapping and waking are left to
// Instantiate, because the map is complete only once the whole tree is copied.
GameObject& Scene::CloneRecursive(const GameObject& original, GameObject* parent, CloneMap& map) {
    GameObject& copy = NewObject(original.name, parent);
    copy.tag = original.tag;
    copy.active_ = original.active_;
    // active_ was written directly, without SetActive, so the cached active states must be made
    // stale here.
    HierarchyChanged();
    copy.transform.localPosition = original.transform.localPosition;
    copy.transform.localRotation = original.transform.localRotation;
    copy.transform.localScale = original.transform.localScale;
    for (const auto& c : original.Components()) copy.Attach(c->Clone());
    map[&original] = &copy;
    for (const GameObject* child : original.transform.Children()) CloneRecursive(*child, &copy, map);
    return copy;
}

GameObject* Scene::Instantiate(const GameObject& original, GameObject* parent) {
    CloneMap map;
    GameObject& root = CloneRecursive(original, parent, map);
    root.active_ = true;  // templates may sit under an inactive holder; copies are live
    HierarchyChanged();
    // Remapping comes before the first Awake, so that no Awake step runs while part of the copy is
    // still to be remapped.
    for (auto& [from, to] : map)
        for (const auto& c : to->Components()) c->RemapReferences(map);
    std::vector<GameObject*> created;
    created.reserve(map.size());
    for (auto& entry : map) created.push_back(entry.second);
    // The map is keyed by address, and that order says nothing about creation. Sorting by id wakes
    // the copies in creation order, parents before children.
    std::sort(created.begin(), created.end(), [](GameObject* a, GameObject* b) { return a->Id() < b->Id(); });
    for (GameObject* o : created)
        for (size_t i = 0; i < o->Components().size(); ++i) {
            // Fetched by index on each turn, because an Awake step may add components and make the
            // vector reallocate.
            Component* c = o->Components()[i].get();
            if (!c->awoken_) {
                c->awoken_ = true;
                c->Awake();
            }
        }
    return &root;
}

// --- Searching ----------------------------------------------------------------------------

GameObject* Scene::FindWithTag(std::string_view tag) const {
    // Walks in creation order, so the oldest match wins.
    for (const auto& o : objects_)
        if (o->tag == tag && Runnable(*o)) return o.get();
    return nullptr;
}

std::vector<GameObject*> Scene::FindGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (const auto& o : objects_)
        if (o->tag == tag && Runnable(*o)) out.push_back(o.get());
    return out;
}

int Scene::CountWithTag(std::string_view tag) const {
    int n = 0;
    for (const auto& o : objects_)
        if (o->tag == tag && Runnable(*o)) ++n;
    return n;
}

bool Scene::Contains(const GameObject* object) const {
    // Compares addresses only and does not read through `object`; null gives false.
    return std::any_of(objects_.begin(), objects_.end(), [object](const auto& o) { return o.get() == object; });
}

// --- Destruction --------------------------------------------------------------------------

void Scene::Destroy(GameObject* object, float delay) {
    if (!object || object->IsBeingDestroyed()) return;
    // The delay counts in scaled time, and a negative one is taken as 0.
    const double at = Time::time() + std::max(0.0f, delay);
    for (PendingDestroy& p : pending_)
        if (p.object == object) {
            // A repeated request can only bring the moment forward: 5 seconds followed at once by
            // 2 gives 2, and a later 5 changes nothing.
            p.at = std::min(p.at, at);
            return;
        }
    pending_.push_back({object, at});
}

// Marks the object and its descendants first and runs destroyed steps afterwards, so each step
// finds the whole subtree already marked. The memory stays valid until RemoveDestroyed.
void Scene::DestroyNow(GameObject* object, bool runDestroySteps) {
    std::vector<GameObject*> doomed;
    std::vector<GameObject*> stack{object};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        // A subtree doomed earlier is passed over, so its destroyed steps do not run twice.
        if (o->destroying_) continue;
        o->destroying_ = true;  // from here on tag searches no longer see it
        ++doomedCount_;
        doomed.push_back(o);
        for (GameObject* child : o->transform.Children()) stack.push_back(child);
    }
    if (!runDestroySteps) return;
    for (GameObject* o : doomed)
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            // OnDestroy is the counterpart of Awake; a component that was not woken gets neither.
            if (c->awoken_) c->OnDestroy();
        }
}

void Scene::RemoveDestroyed() {
    // A child queued for later may have gone early with its parent; its entry would be left
    // pointing at freed memory.
    std::erase_if(pending_, [](const PendingDestroy& p) { return p.object->IsBeingDestroyed(); });
    if (doomedCount_ == 0) return;
    doomedCount_ = 0;
    // The test reads the component's owner, so the lists must be purged while the objects still
    // exist.
    const auto doomed = [](const Component* c) { return c->owner_->destroying_; };
    starts_.EraseIf(doomed);
    std::erase_if(dormantStarts_, doomed);
    updates_.EraseIf(doomed);
    routines_.EraseIf(doomed);
    for (auto& list : listed_) std::erase_if(list, [](const GameObject* o) { return o->destroying_; });
    // Only a surviving parent needs its child link removed; a doomed parent goes away together
    // with its list.
    for (const auto& o : objects_)
        if (o->destroying_ && o->transform.Parent() && !o->transform.Parent()->destroying_)
            std::erase(o->transform.Parent()->transform.children_, o.get());
    std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return o->destroying_; });
    TreeChanged();
}

void Scene::EndOfFrame() {
    // Destroyed steps may request more destruction; keep going until nothing is due.
    constexpr int kMaxRounds = 64;
    int round = 0;
    for (; round < kMaxRounds; ++round) {
        std::vector<GameObject*> due;
        for (const PendingDestroy& p : pending_)
            if (p.at <= Time::time() && !p.object->IsBeingDestroyed()) due.push_back(p.object);
        // Due entries leave the queue before any destroyed step runs, so requests made by those
        // steps stay queued for the next round.
        std::erase_if(pending_, [](const PendingDestroy& p) { return p.at <= Time::time(); });
        if (due.empty()) break;
        for (GameObject* o : due) DestroyNow(o, true);
    }
    // The count reaches the limit only when no round found the queue free of due objects.
    if (round == kMaxRounds)
        Log::Warning("end of frame: destroyed steps kept requesting destruction; gave up after " +
                     std::to_string(kMaxRounds) + " rounds, the rest waits for the next frame");
    RemoveDestroyed();

    if (!pendingLoad_.empty()) {
        // The name is taken out before building, so a LoadScene call made during the build is kept
        // for the next end of frame.
        const std::string name = std::exchange(pendingLoad_, {});
        BuildNow(name);
    }
}

// --- Scene loads --------------------------------------------------------------------------

void Scene::LoadScene(const std::string& name) { pendingLoad_ = name; }

// Drops the whole content without running OnDestroy steps. The lists are emptied first, since they
// hold plain pointers to components and objects.
void Scene::Clear() {
    TreeChanged();
    doomedCount_ = 0;
    pending_.clear();
    starts_.Clear();
    dormantStarts_.clear();
    updates_.Clear();
    routines_.Clear();
    for (auto& list : listed_) list.clear();
    // Components go before objects so no destructor sees a half-deleted hierarchy.
    for (auto& o : objects_) o->destroying_ = true;
    for (auto& o : objects_) o->components_.clear();
    objects_.clear();
}

bool Scene::BuildNow(const std::string& name) {
    // Looked up before Clear, so an unknown name leaves the present scene untouched.
    auto it = Builders().find(name);
    if (it == Builders().end()) {
        Log::Error("scene '" + name + "' is not registered");
        return false;
    }
    Clear();
    name_ = name;
    ++loads_;
    // The hook sees an empty scene that already carries its new name and load count.
    if (beforeBuild_) beforeBuild_(name);
    it->second(*this);
    // Waking waits until the builder is done, so an Awake step can find the objects the builder
    // made after its own.
    AwakeAll();
    return true;
}

// --- Frame steps --------------------------------------------------------------------------

void Scene::AwakeAll() {
    // Both loops go by index and read the size on each turn: objects and components added by an
    // Awake step are woken in the same pass.
    for (size_t i = 0; i < objects_.size(); ++i) {
        GameObject* o = objects_[i].get();
        for (size_t k = 0; k < o->components_.size(); ++k) {
            Component* c = o->components_[k].get();
            if (!c->awoken_) {
                c->awoken_ = true;
                c->Awake();
            }
        }
    }
}

void Scene::WakeDormantStarts() {
    // Components are set aside because their object cannot run, and that is looked at again only
    // after the hierarchy has changed.
    if (dormantVersion_ == hierarchyVersion_) return;
    starts_.MergeIn(dormantStarts_);
    dormantVersion_ = hierarchyVersion_;
}

void Scene::RunStarts() {
    // Objects created by a start step are included. Whether an object runs is decided when the
    // walk reaches it, before its first component starts.
    WakeDormantStarts();
    const GameObject* object = nullptr;
    bool runnable = false;
    starts_.Walk([&](Component* c) {
        // The answer is kept while the walk stays on one object: if its first component's Start
        // deactivates it, the next one still starts.
        if (c->owner_ != object) {
            object = c->owner_;
            runnable = Runnable(*object);
        }
        if (runnable && c->awoken_ && !c->started_ && c->enabled) {
            c->started_ = true;
            c->Start();
            WakeDormantStarts();  // when the start changed the hierarchy, the ones set aside are due again
        }
    });
    // A component that is disabled or not yet awake stays in the list and is tried again in the
    // next start step.
    starts_.EraseIf([](const Component* c) { return c->started_; });
    WakeDormantStarts();
    std::vector<Component*> dormant;
    // Components of objects that cannot run are set aside, so later frames need not walk them
    // until the hierarchy changes.
    starts_.MoveOutIf([](const Component* c) { return !Runnable(*c->owner_); }, dormant);
    std::vector<Component*> all;
    all.reserve(dormantStarts_.size() + dormant.size());
    // std::merge needs both inputs in step order and keeps that order in the result.
    std::merge(dormantStarts_.begin(), dormantStarts_.end(), dormant.begin(), dormant.end(), std::back_inserter(all),
               [](const Component* a, const Component* b) { return StepOrder{}(*a) < StepOrder{}(*b); });
    dormantStarts_ = std::move(all);
}

void Scene::RunUpdates() {
    updates_.Walk([](Component* c) {
        // Checked for each component as the walk reaches it, unlike in RunStarts: an update that
        // deactivates its object also stops the object's later components in this frame.
        if (c->started_ && c->enabled && Runnable(*c->owner_)) c->Update();
    });
}

void Scene::RunRoutines() {
    const uint64_t firstNewId = nextId_;  // objects made during this step wait for the next
    const GameObject* object = nullptr;
    bool runnable = false;
    routines_.Walk([&](Component* c) {
        if (c->owner_ != object) {
            object = c->owner_;
            runnable = object->Id() < firstNewId && Runnable(*object);
        }
        if (!runnable || c->routines_.empty()) return;
        // Moved to a local list because a resumed routine may call StartRoutine on this component,
        // which appends to routines_ and could reallocate it under the loop.
        std::vector<Routine> running = std::move(c->routines_);
        c->routines_.clear();
        for (Routine& r : running)
            if (r.Ready()) r.Resume();
        std::vector<Routine> started = std::move(c->routines_);  // begun by the ones just resumed
        c->routines_.clear();
        // Older routines go back ahead of the newly started ones, so they keep resuming in the
        // order they began.
        for (Routine& r : running)
            if (!r.Done()) c->routines_.push_back(std::move(r));
        for (Routine& r : started)
            if (!r.Done()) c->routines_.push_back(std::move(r));
    });
    routines_.EraseIf([](Component* c) {
        if (!c->routines_.empty()) return false;
        // Clearing the flag lets StartRoutine list the component again later.
        c->listedForRoutines_ = false;
        return true;
    });
}

void Scene::DispatchTrigger(GameObject& self, GameObject& other) {
    // Checked once on entry: a handler that deactivates the object does not keep its remaining
    // components from hearing of this trigger.
    if (!Runnable(self)) return;
    for (size_t k = 0; k < self.components_.size(); ++k) {
        Component* c = self.components_[k].get();
        if (c->started_ && c->enabled) c->OnTriggerEnter(other);
    }
}

// --- Bookkeeping --------------------------------------------------------------------------

void Scene::Adopt(Component& component) {
    starts_.Insert(&component);
    const unsigned traits = component.Traits();
    if (traits & TraitUiRect) TreeChanged();
    if (traits & TraitUpdate) updates_.Insert(&component);
    // Routines begun before the component had an owner could not be listed then, so it is done
    // here.
    if (!component.routines_.empty()) ListForRoutines(component);
    GameObject* object = component.owner_;
    for (size_t i = 0; i < std::size(kListedTraits); ++i) {
        // An object is listed once per trait, however many of its components have it. This relies
        // on Attach adding the new traits to the object only afterwards.
        if (!(traits & kListedTraits[i]) || (object->traits_ & kListedTraits[i])) continue;
        std::vector<GameObject*>& list = listed_[i];
        // Keeps the list in creation order even when an old object gains the trait late: with ids
        // 3 and 8 listed, 5 goes between them.
        const auto at = std::upper_bound(list.begin(), list.end(), object->Id(),
                                         [](uint64_t id, const GameObject* o) { return id < o->Id(); });
        list.insert(at, object);
    }
}

const std::vector<GameObject*>& Scene::UiRectsInTreeOrder() const {
    // The list is rebuilt only after the tree has changed. Callers get a reference to the cache
    // itself, so a later rebuild alters what they hold.
    if (uiRectsVersion_ == treeVersion_) return uiRectsInTreeOrder_;
    uiRectsInTreeOrder_.clear();
    std::vector<GameObject*> stack;
    // Roots and children are pushed in reverse so that the first is popped first, parents ahead of
    // their children. Roots A and B, with C and D under A, are visited as A, C, D, B.
    for (auto it = objects_.rbegin(); it != objects_.rend(); ++it)
        if (!(*it)->transform.Parent()) stack.push_back(it->get());
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        if (o->HasTrait(TraitUiRect)) uiRectsInTreeOrder_.push_back(o);
        const auto& children = o->transform.Children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
    uiRectsVersion_ = treeVersion_;
    return uiRectsInTreeOrder_;
}

size_t Scene::ListIndex(ComponentTrait trait) {
    // The position in kListedTraits is also the index into listed_.
    const auto* at = std::find(std::begin(kListedTraits), std::end(kListedTraits), trait);
    RG_ASSERT(at != std::end(kListedTraits), "objects are listed by TraitPhysical, TraitUiLayout or TraitCamera only");
    return static_cast<size_t>(at - std::begin(kListedTraits));
}

void Scene::ListForRoutines(Component& component) {
    // The flag keeps StartRoutine from entering the component a second time.
    component.listedForRoutines_ = true;
    routines_.Insert(&component);
}

// --- Shorthands ---------------------------------------------------------------------------

void Destroy(GameObject* object, float delay) {
    // Without a current scene the request is dropped.
    if (Scene* s = Scene::Current()) s->Destroy(object, delay);
}

GameObject* Instantiate(const GameObject& original, GameObject* parent) {
    Scene* s = Scene::Current();
    // The result is null when no scene is current, so callers must allow for that.
    return s ? s->Instantiate(original, parent) : nullptr;
}

}  // namespace rg
