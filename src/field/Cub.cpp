#include "field/Cub.h"

#include "game/ControladorJoc.h"
#include "game/Utils.h"
#include "platform/core/GameObject.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/render/RenderComponents.h"

void Cub::Awake() {
    cj = Utils::InstanciarCJ();
    rb = gameObject().GetComponent<rg::Rigidbody>();
    cl = gameObject().GetComponent<rg::Collider>();
    mr = gameObject().GetComponent<rg::Renderer>();
}
void Cub::Start() { cj->ComptarCubs(); }
void Cub::Update() {}
void Cub::OnDestroy() { cj->ComptarCubs(); }
void Cub::PosarAnimacio() {}
