#pragma once
// The bonus effects: turns a collected pickup into its effect, keeps the state of every bonus
// that lasts, runs their timers during play, ends them and tells the HUD what to show.
#include <cstdint>
#include <string>

#include "platform/core/Component.h"

class ControladorJoc;

class Bonuses : public rg::ComponentOf<Bonuses> {
public:
    enum class Bonus : int32_t {
        Triplicar = 0,
        CubsIlimitats = 1,
        Barreres = 2,
        PlujaCubs = 3,
        MargesCubs = 4,
        Alentir = 5,
        CubsIrrompibles = 6,
    };
    static constexpr int NumBonus = 7;

    ControladorJoc* cj = nullptr;
    bool bonusCubsIlimitatsActiu = false;
    bool bonusBarreresActiu = false;
    bool bonusPlujaCubsActiu = false;
    bool bonusAlentirActiu = false;
    bool bonusCubsIrrompiblesActiu = false;
    float deltaTimeBonusCubsIlimitats = 0;
    float deltaTimeBonusBarreres = 0;
    float deltaTimeBonusPlujaCubs = 0;
    int numCubsAleatorisPosats = 0;
    float deltaTimeBonusAlentir = 0;
    float deltaTimeBonusCubsIrrompibles = 0;
    float segonsDuracioBonusCubsIlimitatsAfegit = 0;
    float segonsDuracioBonusBarreresAfegit = 0;
    int bonusPlujaCubsNumCubsAfegit = 0;
    float segonsDuracioBonusAlentirAfegit = 0;
    float segonsDuracioBonusCubsIrrompiblesAfegit = 0;

    void Awake() override;
    void Update() override;

    void ActivarBonus(Bonus enumBonus, bool sn);
    void ActivarBonusCubsIlimitats(bool sn);
    void ActivarBonusBarreres(bool sn);
    void ActivarBonusPlujaCubs(bool sn);
    void ActivarBonusAlentir(bool sn);
    void ActivarBonusCubsIrrompibles(bool sn);
};

const char* BonusName(Bonuses::Bonus b);
bool BonusFromName(const std::string& name, Bonuses::Bonus& out);
