/*
 * Rolls a pickup across the board at a random speed of its own and dresses it as its bonus kind.
 * enumBonus must be set before Start, which reads it once for the material, size and symbol.
 * Update keeps the speed steady as Bola does. Leaving the board is handled here, with debris;
 * collection is handled in Bola::OnTriggerEnter, which destroys the pickup without any.
 */
#include "field/GameobjectBonus.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "field/BonusKinds.h"
#include "field/Moviment.h"
#include "field/TrossosObjecte.h"
#include "game/Ajust.h"
#include "game/ControladorJoc.h"
#include "game/Tags.h"
#include "game/Utils.h"
#include "platform/Facades.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/render/RenderComponents.h"
#include "platform/ui/UiComponents.h"

void GameobjectBonus::Awake() {
    cj = Utils::InstanciarCJ();
    rb = gameObject().GetComponent<rg::Rigidbody>();
    mr = gameObject().GetComponent<rg::Renderer>();
}

void GameobjectBonus::Start() {
    // A negative kind turns into a huge unsigned value, so the single comparison below covers both
    // ends of the range.
    const auto kind = static_cast<size_t>(enumBonus);
    if (kind < cj->materialsBonus.size()) mr->material = cj->materialsBonus[kind];
    else rg::Log::Warning("GameobjectBonus: no material for bonus kind " + std::to_string(kind));

    const float a = rg::Random::Range(-1.0f, 1.0f);
    const float b = rg::Random::Range(-1.0f, 1.0f);
    // Gives the direction; the length comes from velocitat in the first Update.
    rb->SetVelocity({a, 0.0f, b});
    velocitat = rg::Random::Range(Ajust::velocitatInicialBonusMin, Ajust::velocitatInicialBonusMax);
    if (enumBonus == Bonuses::Bonus::Triplicar) transform().localScale = Utils::Vector3Iguals(0.3f);
    MostrarSimbol();
}

void GameobjectBonus::MostrarSimbol() {
    const BonusKind& kind = BonusKindOf(enumBonus);
    // Children are found by name, so a template without the symbol child simply shows none.
    for (rg::GameObject* symbol : transform().Children()) {
        if (symbol->name != kNomSimbol) continue;
        if (auto* image = symbol->GetComponent<rg::Image>()) {
            image->icon = kind.symbol;
            image->color = SymbolColour(kind);
            image->enabled = true;
        }
        for (rg::GameObject* outline : symbol->transform.Children())
            if (outline->name == kNomContorn) outline->SetActive(kind.outline);
    }
}

void GameobjectBonus::Update() {
    velocitat = std::abs(velocitat);
    CorregirVelocitatSiCal();

    // The push off an axis may alter the length, hence the second rescale.
    if (Moviment::DesviarDelsEixos(*rb, Ajust::llindarDesviacioBonus)) AdaptaDireccioALaNovaVelocitat();
}

void GameobjectBonus::OnTriggerEnter(rg::GameObject& other) {
    // Balls and cubes are ignored here, so a pickup does not break cubes.
    if (other.tag != Tags::ColliderJoc) return;
    PosarAnimacio();
    rg::Destroy(&gameObject());
}

// Compares with the integer speed itself, so after a rescale to velocitat / 100 it always differs.
void GameobjectBonus::CorregirVelocitatSiCal() {
    if (glm::length(rb->Velocity()) != static_cast<float>(velocitat)) AdaptaDireccioALaNovaVelocitat();
}

void GameobjectBonus::AdaptaDireccioALaNovaVelocitat() {
    // A velocitat of 150 gives 1.5 units per second.
    Moviment::AdaptarALaVelocitat(*rb, static_cast<float>(velocitat) / 100.0f);
}

void GameobjectBonus::PosarAnimacio() {
    // Shares the ball's debris template; the type set below tells the two apart.
    rg::GameObject* trossos = rg::Instantiate(*cj->trossosBola, cj->recipientTrossos);
    trossos->transform.SetPosition(transform().Position());
    if (auto* t = trossos->GetComponent<TrossosObjecte>()) {
        t->material = mr->material;
        t->tipus = TrossosObjecte::TipusObjecte::GameobjectBonus;
    }
}
