/*
 * Lets a cube come down until it reaches board level, then fixes it there. Update watches the
 * height each frame until the cube is locked and its collider is on. Start and OnDestroy both make
 * the controller recount the cubes, and destruction also leaves debris.
 */
#include "field/Cub.h"

#include "field/TrossosObjecte.h"
#include "game/ControladorJoc.h"
#include "game/Utils.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/render/RenderComponents.h"
#include "screen/EventFeed.h"

void Cub::Awake() {
    cj = Utils::InstanciarCJ();
    rb = gameObject().GetComponent<rg::Rigidbody>();
    cl = gameObject().GetComponent<rg::Collider>();
    mr = gameObject().GetComponent<rg::Renderer>();
}

void Cub::Start() { cj->ComptarCubs(); }

// Loose while stacked; locked for good once it reaches the board.
void Cub::Update() {
    if (rb->isKinematic && cl->enabled) return;  // locked with its collider on: nothing left to do
    glm::vec3 p = transform().Position();
    if (p.y <= 0.5f && !rb->isKinematic) {
        rb->isKinematic = true;
        // Half a cube above the board, the lowest level that TrobarAltDisponible hands out; this
        // removes any sinking from the fall.
        p.y = 0.5f;
        transform().SetPosition(p);
        rb->constraints = rg::FreezePositionY;
        EventFeed::Send({GameEvent::Kind::CubeLanded, &gameObject(), p});
    }
    // A collider that is off comes on below the second level's centre, locked or not.
    if (p.y < 1.5f && !cl->enabled) cl->enabled = true;
}

void Cub::OnDestroy() {
    EventFeed::Send({GameEvent::Kind::CubeBroken, &gameObject(), transform().Position()});
    PosarAnimacio();
    cj->ComptarCubs();
}

void Cub::PosarAnimacio() {
    rg::GameObject* trossos = rg::Instantiate(*cj->trossosCub, cj->recipientTrossos);
    trossos->transform.SetPosition(transform().Position());
    if (auto* t = trossos->GetComponent<TrossosObjecte>()) {
        t->material = mr->material;
        t->tipus = TrossosObjecte::TipusObjecte::Cub;
    }
}
