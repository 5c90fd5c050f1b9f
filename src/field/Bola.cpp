/*
 * Moves a ball across the board and turns what it touches into events, broken cubes, bonuses or
 * its own loss. Start picks a random direction and builds the two looks, then Update brings the
 * velocity back to the controller's speed, since collisions can change it. Both ways of losing the
 * ball, the position limit and the board's trigger, call PosarAnimacio before destroying it, while
 * OnDestroy makes the controller recount the balls.
 */
#include "field/Bola.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "field/Bonuses.h"
#include "field/GameobjectBonus.h"
#include "field/Moviment.h"
#include "field/TrossosObjecte.h"
#include "game/Ajust.h"
#include "game/ControladorJoc.h"
#include "game/Tags.h"
#include "game/Utils.h"
#include "platform/Facades.h"
#include "platform/core/Color.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/render/RenderComponents.h"
#include "screen/EventFeed.h"

namespace {
constexpr float kLimit = 6.0f;             // board units from the centre, on x or z
constexpr float kRetardTrencarCub = 0.1f;  // seconds a touched cube stays before it breaks
constexpr float kVoraParets = 4.4f;        // a ball centre this far out on an axis is at a wall

// Whether the physics step turned the ball back from a wall on one axis (`p` and `v` on it).
bool RebotAParet(float p, float before, float after, float threshold) {
    // The ball must have been moving outward and now move inward: at 4.5, going from 2 to -2 with
    // a threshold of 0.5 counts, but at -4.5 the same change does not, as the ball was leaving
    // that wall. The threshold keeps tiny sign changes from counting.
    return std::abs(p) > kVoraParets && p * before > 0.0f && before * after < 0.0f && std::abs(before) > threshold &&
           std::abs(after) > threshold;
}
}  // namespace

void Bola::Awake() {
    cj = Utils::InstanciarCJ();
    rb = gameObject().GetComponent<rg::Rigidbody>();
    mr = gameObject().GetComponent<rg::Renderer>();
}

void Bola::Start() {
    const float a = rg::Random::Range(-1.0f, 1.0f);
    const float b = rg::Random::Range(-1.0f, 1.0f);
    // Only the direction lasts; the first Update rescales the length to the controller's speed.
    rb->SetVelocity({a, 0.0f, b});

    // Copies, so that the random colours below stay on this ball and not on the shared template.
    mat1 = rg::MakeMaterialCopy(materialDefault);
    mat2 = rg::MakeMaterialCopy(materialIrrompible);
    const float h1 = rg::Random::Range(0.0f, 1.0f);
    mat1->SetColor("_Color", rg::ColorFromHSV(h1, 1, 1));
    const float h2 = rg::Random::Range(0.0f, 1.0f);
    mat1->SetColor("_EmissionColor", rg::ColorFromHSV(h2, 1, 1));
    mr->material = mat1;

    // Must come after the copies: while mat2 is null the call changes nothing.
    if (cj->bs->bonusCubsIrrompiblesActiu) PosarMaterialIrrompible();
    cj->ComptarBoles();
}

void Bola::Update() {
    const glm::vec3 p = transform().Position(), v = rb->Velocity();
    const float l = Ajust::llindarDesviacioBola;
    if (RebotAParet(p.x, velocitatVista.x, v.x, l) || RebotAParet(p.z, velocitatVista.z, v.z, l))
        EventFeed::Send({GameEvent::Kind::BallOnWall, &gameObject(), p});

    if (ForaDeLimits()) {
        PosarAnimacio();
        rg::Destroy(&gameObject());
    }

    // A length is never negative, so a negative speed could never match in the comparison that
    // follows.
    cj->VelocitatBola(std::abs(cj->VelocitatBola()));
    CorregirVelocitatSiCal();

    // Pushing the ball off an axis can change its length, so the speed is applied once more.
    if (Moviment::DesviarDelsEixos(*rb, Ajust::llindarDesviacioBola)) AdaptarDireccioALaNovaVelocitat();
    // Stored after the corrections, so the next frame compares against the velocity this step left
    // behind.
    velocitatVista = rb->Velocity();
}

void Bola::OnTriggerEnter(rg::GameObject& other) {
    if (other.tag == Tags::Cub) EventFeed::Send({GameEvent::Kind::BallOnCube, &other, other.transform.Position()});
    // The touch is reported above even while cubes are unbreakable; here the cube survives.
    if (other.tag == Tags::Cub && !cj->bs->bonusCubsIrrompiblesActiu) rg::Destroy(&other, kRetardTrencarCub);

    if (other.tag == Tags::ColliderJoc) {
        PosarAnimacio();
        rg::Destroy(&gameObject());
    }

    if (other.tag == Tags::GameobjectBonus) {
        if (const auto* pickup = other.GetComponent<GameobjectBonus>()) {
            const auto* look = other.GetComponent<rg::Renderer>();
            EventFeed::Send({GameEvent::Kind::PickupCollected, &other, other.transform.Position(),
                             look && look->material ? look->material->color() : rg::Color::White()});
            if (pickup->enumBonus != Bonuses::Bonus::Triplicar) cj->bs->ActivarBonus(pickup->enumBonus, true);
            else {
                // Tripling needs this ball as the source, so it bypasses ActivarBonus and has to
                // send BonusStarted itself.
                cj->MultiplicarBola(gameObject());
                EventFeed::Send(GameEvent::Kind::BonusStarted);
            }
        }
        rg::Destroy(&other);
    }
}

void Bola::OnDestroy() { cj->ComptarBoles(); }

bool Bola::ForaDeLimits() const {
    const glm::vec3 p = transform().Position();
    return p.x < -kLimit || p.x > kLimit || p.z < -kLimit || p.z > kLimit;
}

void Bola::CorregirVelocitatSiCal() {
    // The controller counts in hundredths: 250 means 2.5 units per second. The comparison below is
    // exact, so a rounding difference costs just another rescale.
    const float objectiu = static_cast<float>(cj->velocitatBola) / 100.0f;
    if (glm::length(rb->Velocity()) != objectiu) AdaptarDireccioALaNovaVelocitat();
}

void Bola::AdaptarDireccioALaNovaVelocitat() {
    Moviment::AdaptarALaVelocitat(*rb, static_cast<float>(cj->velocitatBola) / 100.0f);
}

// A ball made this frame has no copies yet; its first frame picks the look itself.
void Bola::PosarMaterialDefault() {
    if (mat1) mr->material = mat1;
}

void Bola::PosarMaterialIrrompible() {
    if (mat2) mr->material = mat2;
}

void Bola::PosarAnimacio() {
    EventFeed::Send({GameEvent::Kind::BallLost, &gameObject(), transform().Position()});
    rg::GameObject* trossos = rg::Instantiate(*cj->trossosBola, cj->recipientTrossos);
    trossos->transform.SetPosition(transform().Position());
    if (auto* t = trossos->GetComponent<TrossosObjecte>()) {
        // Takes the material in use now, so the debris matches the look the ball had when it was
        // lost.
        t->material = mr->material;
        t->tipus = TrossosObjecte::TipusObjecte::Bola;
    }
}
