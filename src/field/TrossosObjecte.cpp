#include "field/TrossosObjecte.h"

#include "game/Utils.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"

void TrossosObjecte::Awake() {
    cj = Utils::InstanciarCJ();
    an = gameObject().GetComponent<rg::Animator>();
}
void TrossosObjecte::Start() {}
void TrossosObjecte::OnAnimationEvent(const std::string& operation) {
    if (operation == "Destruir") Destruir();
}
void TrossosObjecte::RemapReferences(const rg::CloneMap& map) {
    for (rg::GameObject*& piece : trossosObjecte)
        if (auto it = map.find(piece); it != map.end()) piece = it->second;
}
void TrossosObjecte::Destruir() { rg::Destroy(&gameObject()); }
