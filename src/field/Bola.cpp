#include "field/Bola.h"

#include "game/ControladorJoc.h"
#include "game/Utils.h"
#include "platform/core/GameObject.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/render/RenderComponents.h"

void Bola::Awake() {
    cj = Utils::InstanciarCJ();
    rb = gameObject().GetComponent<rg::Rigidbody>();
    mr = gameObject().GetComponent<rg::Renderer>();
}
void Bola::Start() { cj->ComptarBoles(); }
void Bola::Update() {}
void Bola::OnTriggerEnter(rg::GameObject&) {}
void Bola::OnDestroy() { cj->ComptarBoles(); }
bool Bola::ForaDeLimits() const { return false; }
void Bola::CorregirVelocitatSiCal() {}
void Bola::AdaptarDireccioALaNovaVelocitat() {}
void Bola::PosarMaterialDefault() {}
void Bola::PosarMaterialIrrompible() {}
void Bola::PosarAnimacio() {}
