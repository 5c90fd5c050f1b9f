/*
 * Searches the lists filled during the scene build by exact name, in insertion order; an unknown
 * name gives null.
 */
#include "scene/SceneIndex.h"

#include "platform/core/Scene.h"

namespace {

template <class T>
T* Lookup(const std::vector<SceneIndex::Entry<T>>& entries, const std::string& name) {
    for (const auto& e : entries)
        if (e.name == name) return e.element;
    return nullptr;
}

}  // namespace

rg::GameObject* SceneIndex::Object(const std::string& name) const { return Lookup(objects, name); }
rg::Text* SceneIndex::Label(const std::string& name) const { return Lookup(labels, name); }
rg::InputField* SceneIndex::Input(const std::string& name) const { return Lookup(inputs, name); }

// Gives null without a current scene and also when that scene holds no index, so callers must
// check the result.
SceneIndex* SceneIndex::Find() {
    rg::Scene* scene = rg::Scene::Current();
    if (!scene) return nullptr;
    auto found = scene->FindObjectsOfType<SceneIndex>();
    return found.empty() ? nullptr : found.front();
}
