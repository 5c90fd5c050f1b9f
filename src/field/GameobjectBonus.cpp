#include "field/GameobjectBonus.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "field/TrossosObjecte.h"
#include "game/Ajust.h"
#include "game/ControladorJoc.h"
#include "game/Tags.h"
#include "game/Utils.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/render/RenderComponents.h"

void GameobjectBonus::Awake() {
    cj = Utils::InstanciarCJ();
    rb = gameObject().GetComponent<rg::Rigidbody>();
    mr = gameObject().GetComponent<rg::Renderer>();
}

void GameobjectBonus::Start() {
    const auto kind = static_cast<size_t>(enumBonus);
    if (kind < cj->materialsBonus.size()) mr->material = cj->materialsBonus[kind];
    else rg::Log::Warning("GameobjectBonus: no material for bonus kind " + std::to_string(kind));

    const float a = rg::Random::Range(-1.0f, 1.0f);
    const float b = rg::Random::Range(-1.0f, 1.0f);
    rb->SetVelocity({a, 0.0f, b});
    velocitat = rg::Random::Range(Ajust::velocitatInicialBonusMin, Ajust::velocitatInicialBonusMax);
    if (enumBonus == Bonuses::Bonus::Triplicar) transform().localScale = Utils::Vector3Iguals(0.3f);
}

void GameobjectBonus::Update() {
    velocitat = std::abs(velocitat);
    CorregirVelocitatSiCal();

    const float L = Ajust::llindarDesviacioBonus;
    const glm::vec3 v = rb->Velocity();
    if (std::abs(v.x) < L || std::abs(v.z) < L) {
        float x = v.x;
        float z = v.z;
        if (std::abs(v.x) < L) x = Utils::Probab50PerCent() ? -L : L;
        if (std::abs(v.z) < L) z = Utils::Probab50PerCent() ? -L : L;
        rb->SetVelocity({x, v.y, z});
        AdaptaDireccioALaNovaVelocitat();
    }
}

void GameobjectBonus::OnTriggerEnter(rg::GameObject& other) {
    if (other.tag != Tags::ColliderJoc) return;
    PosarAnimacio();
    rg::Destroy(&gameObject());
}

// Compares with the integer speed itself, so after a rescale to velocitat / 100 it always differs.
void GameobjectBonus::CorregirVelocitatSiCal() {
    if (glm::length(rb->Velocity()) != static_cast<float>(velocitat)) AdaptaDireccioALaNovaVelocitat();
}

void GameobjectBonus::AdaptaDireccioALaNovaVelocitat() {
    const glm::vec3 v = rb->Velocity();
    const float m = glm::length(v);
    if (m == 0.0f) {
        rb->SetVelocity({1.0f, 0.0f, 2.0f});
        return;
    }
    const float s = static_cast<float>(velocitat) / 100.0f;
    rb->SetVelocity({v.x / m * s, v.y / m * s, v.z / m * s});
}

void GameobjectBonus::PosarAnimacio() {
    rg::GameObject* trossos = rg::Instantiate(*cj->trossosBola, cj->recipientTrossos);
    trossos->transform.SetPosition(transform().Position());
    if (auto* t = trossos->GetComponent<TrossosObjecte>()) {
        t->material = mr->material;
        t->tipus = TrossosObjecte::TipusObjecte::GameobjectBonus;
    }
}
