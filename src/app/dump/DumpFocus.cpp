// The dump keys of keys-and-controller play: the keyboard focus (the named control holding it and
// whether it is shown), the focus order of the open screen, the board's cell cursor and the cube
// preview (where the next cube would go, when shown).
#include <cmath>

#include <nlohmann/json.hpp>

#include "app/dump/Dump.h"
#include "field/BoardCursor.h"
#include "field/GestionarCubs.h"
#include "game/ControladorJoc.h"
#include "game/Tags.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/render/RenderComponents.h"
#include "platform/ui/UiComponents.h"
#include "platform/ui/UiFocus.h"
#include "scene/SceneIndex.h"

namespace {

using nlohmann::json;

double R(float v) { return std::round(static_cast<double>(v) * 10000.0) / 10000.0; }

json NameOf(const SceneIndex* index, const rg::GameObject* o) {
    if (!index || !o) return nullptr;
    for (const auto& e : index->objects)
        if (e.element == o) return e.name;
    for (const auto& e : index->inputs)
        if (&e.element->gameObject() == o) return e.name;
    return o->name;
}

ControladorJoc* Controller(rg::Scene& scene) {
    rg::GameObject* go = scene.FindWithTag(Tags::GameController);
    return go ? go->GetComponent<ControladorJoc>() : nullptr;
}

void Focus(json& out) {
    rg::Scene* scene = rg::Scene::Current();
    const rg::UiFocus* focus = scene ? scene->KeyFocus() : nullptr;
    if (!scene || !focus) return;
    const SceneIndex* index = SceneIndex::Find();
    out["focus"] = {{"object", NameOf(index, focus->Focused(*scene))}, {"shown", focus->Shown()}};
    json order = json::array();
    for (const rg::GameObject* o : rg::UiFocus::Candidates(*scene)) order.push_back(NameOf(index, o));
    out["focusOrder"] = order;

    ControladorJoc* cj = Controller(*scene);
    if (!cj) return;
    if (const BoardCursor* cursor = cj->cursor)
        out["boardCursor"] = {{"col", cursor->col}, {"row", cursor->row}, {"active", cursor->Actiu()}};
    if (cj->gc && cj->gc->cubSilueta) {
        const rg::GameObject& preview = *cj->gc->cubSilueta;
        const auto* renderer = preview.GetComponent<rg::Renderer>();
        const glm::vec3 p = preview.transform.Position();
        out["cubePreview"] = {{"shown", renderer && renderer->enabled}, {"x", R(p.x)}, {"y", R(p.y)}, {"z", R(p.z)}};
    }
}

}  // namespace

void AddFocusDump(Dump::Sections& sections) { sections.emplace_back("focus", Focus); }
