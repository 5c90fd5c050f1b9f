#include "field/TrossosObjecte.h"

#include <glm/gtc/quaternion.hpp>

#include "field/Bonuses.h"
#include "game/ControladorJoc.h"
#include "game/Utils.h"
#include "platform/Facades.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/render/RenderComponents.h"

namespace {

// The pieces' world orientation: (0, q.y, 0, -q.z) of the debris object's own q, normalised;
// for a pure turn about y it is a half turn (the zero quaternion of a 0-degree turn gives none).
glm::quat OrientacioTros(const glm::quat& q) {
    glm::quat r;
    r.x = 0;
    r.y = q.y;
    r.z = 0;
    r.w = -q.z;
    const float n = glm::length(r);
    return n > 0 ? r / n : glm::identity<glm::quat>();
}

}  // namespace

void TrossosObjecte::Awake() {
    cj = Utils::InstanciarCJ();
    an = gameObject().GetComponent<rg::Animator>();
}

void TrossosObjecte::Start() {
    const int graus = rg::Random::Range(0, 360);
    transform().Rotate({0, 1, 0}, static_cast<float>(graus));

    for (rg::GameObject* tros : trossosObjecte) {
        float s = 0;
        switch (tipus) {
            case TipusObjecte::Cub: s = rg::Random::Range(0.1f, 0.4f); break;
            case TipusObjecte::GameobjectBonus: s = rg::Random::Range(0.1f, 0.2f); break;
            case TipusObjecte::Bola:
                s = rg::Random::Range(0.15f, 0.3f);
                if (cj->bs->bonusAlentirActiu) s *= 2;  // the balls are twice their size then
                break;
        }
        if (auto* r = tros->GetComponent<rg::Renderer>()) r->material = material;
        tros->transform.SetRotation(OrientacioTros(transform().Rotation()));
        tros->transform.localScale = Utils::Vector3Iguals(s);
    }

    if (an) an->Play("");
}

void TrossosObjecte::OnAnimationEvent(const std::string& operation) {
    if (operation == "Destruir") Destruir();
}

void TrossosObjecte::RemapReferences(const rg::CloneMap& map) {
    for (rg::GameObject*& piece : trossosObjecte)
        if (auto it = map.find(piece); it != map.end()) piece = it->second;
}

void TrossosObjecte::Destruir() { rg::Destroy(&gameObject()); }
