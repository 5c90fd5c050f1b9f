#include "field/Bonuses.h"

#include <array>

#include "game/ControladorJoc.h"
#include "game/Utils.h"

namespace {
constexpr std::array<const char*, Bonuses::NumBonus> kNames{
    "Triplicar", "CubsIlimitats", "Barreres", "PlujaCubs", "MargesCubs", "Alentir", "CubsIrrompibles"};
}

const char* BonusName(Bonuses::Bonus b) {
    const int i = static_cast<int>(b);
    return i >= 0 && i < Bonuses::NumBonus ? kNames[i] : "?";
}

bool BonusFromName(const std::string& name, Bonuses::Bonus& out) {
    for (int i = 0; i < Bonuses::NumBonus; ++i)
        if (name == kNames[i]) {
            out = static_cast<Bonuses::Bonus>(i);
            return true;
        }
    return false;
}

void Bonuses::Awake() { cj = Utils::InstanciarCJ(); }
void Bonuses::Update() {}
void Bonuses::ActivarBonus(Bonus, bool) {}
void Bonuses::ActivarBonusCubsIlimitats(bool sn) { bonusCubsIlimitatsActiu = sn; }
void Bonuses::ActivarBonusBarreres(bool sn) {
    bonusBarreresActiu = sn;
    cj->MostrarParets(sn);
}
void Bonuses::ActivarBonusPlujaCubs(bool sn) { bonusPlujaCubsActiu = sn; }
void Bonuses::ActivarBonusAlentir(bool sn) { bonusAlentirActiu = sn; }
void Bonuses::ActivarBonusCubsIrrompibles(bool sn) { bonusCubsIrrompiblesActiu = sn; }
