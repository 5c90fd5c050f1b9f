#include "field/GameobjectBonus.h"

#include "game/Utils.h"
#include "platform/core/GameObject.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/render/RenderComponents.h"

void GameobjectBonus::Awake() {
    cj = Utils::InstanciarCJ();
    rb = gameObject().GetComponent<rg::Rigidbody>();
    mr = gameObject().GetComponent<rg::Renderer>();
}
void GameobjectBonus::Start() {}
void GameobjectBonus::Update() {}
void GameobjectBonus::OnTriggerEnter(rg::GameObject&) {}
void GameobjectBonus::CorregirVelocitatSiCal() {}
void GameobjectBonus::AdaptaDireccioALaNovaVelocitat() {}
void GameobjectBonus::PosarAnimacio() {}
