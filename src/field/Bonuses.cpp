/*
 * Starts, lengthens, times and ends the bonuses, with an active flag and its own progress values
 * for each kind that lasts. ActivarBonus announces a change and passes it to the method of that
 * kind. Update ages the active bonuses and calls those same methods with false when they run out,
 * sending BonusEnded itself because it does not go through ActivarBonus. Other classes read the
 * flags directly: balls check whether cubes can break, and the cube manager pauses its own timer
 * during the rain.
 */
#include "field/Bonuses.h"

#include <array>

#include "field/BonusKinds.h"
#include "field/GestionarCubs.h"
#include "game/Ajust.h"
#include "game/ControladorJoc.h"
#include "game/Utils.h"
#include "platform/Facades.h"
#include "platform/core/Assert.h"
#include "platform/core/GameObject.h"
#include "platform/ui/UiComponents.h"
#include "screen/DadesPantalla.h"
#include "screen/EventFeed.h"

namespace {

void Mostrar(rg::Component* element, bool sn) {
    // A HUD element that is not set is skipped.
    if (element) element->gameObject().SetActive(sn);
}

DadesPantalla& ScreenData(ControladorJoc& cj) {
    RG_ASSERT(cj.dp, "the controller has no screen data");
    return *cj.dp;
}

}  // namespace

const char* BonusName(Bonuses::Bonus b) {
    const int i = static_cast<int>(b);
    // An enum can hold any integer through a cast, so the index is checked before the table is
    // read.
    return i >= 0 && i < Bonuses::NumBonus ? BonusKinds()[static_cast<size_t>(i)].name : "?";
}

// Needs an exact match, case included; on failure `out` keeps its old value.
bool BonusFromName(const std::string& name, Bonuses::Bonus& out) {
    for (const BonusKind& kind : BonusKinds())
        if (name == kind.name) {
            out = kind.bonus;
            return true;
        }
    return false;
}

void Bonuses::Awake() { cj = Utils::InstanciarCJ(); }

// --- Timers: only in play, in a fixed order; each tests its end before it adds the frame time.

void Bonuses::Update() {
    // Outside play the timers stand still and later go on from where they stopped.
    if (cj->estat != ControladorJoc::Estat::Jugant) return;
    const float dt = rg::Time::deltaTime();
    DadesPantalla& dp = ScreenData(*cj);

    if (bonusCubsIlimitatsActiu) {
        // The share of time left: 5 seconds gone of 20 gives 0.75. It falls slightly below 0 in
        // the frame that ends the bonus, because the end is tested after the wheel is set.
        dp.ActRodaTempsBonusCubsIlimitats(1 - deltaTimeBonusCubsIlimitats / segonsDuracioBonusCubsIlimitatsAfegit);
        if (deltaTimeBonusCubsIlimitats > segonsDuracioBonusCubsIlimitatsAfegit) {
            ActivarBonusCubsIlimitats(false);
            EventFeed::Send(GameEvent::Kind::BonusEnded);
        }
        // Also runs in the ending frame, which does not matter: the next start sets the timer back
        // to 0.
        deltaTimeBonusCubsIlimitats += dt;
    }

    if (bonusBarreresActiu) {
        // One value for the wheel and the walls, so both change in step.
        const float f = 1 - deltaTimeBonusBarreres / segonsDuracioBonusBarreresAfegit;
        dp.ActRodaTempsBonusBarreres(f);
        dp.ActColorParetsBonusBarreres(f);
        if (deltaTimeBonusBarreres > segonsDuracioBonusBarreresAfegit) {
            ActivarBonusBarreres(false);
            EventFeed::Send(GameEvent::Kind::BonusEnded);
        }
        deltaTimeBonusBarreres += dt;
    }

    if (bonusPlujaCubsActiu) {
        // The rain ends by number of cubes, not by time; its timer only spaces them out.
        if (numCubsAleatorisPosats < bonusPlujaCubsNumCubsAfegit) {
            // The casts avoid integer division: 3 of 12 cubes placed gives 0.75, where integers
            // would give 1 until the end.
            dp.ActRodaTempsBonusPlujaCubs(1 - static_cast<float>(numCubsAleatorisPosats) /
                                                  static_cast<float>(bonusPlujaCubsNumCubsAfegit));
            if (deltaTimeBonusPlujaCubs > Ajust::segonsEntreCubsPlujaCubs) {
                cj->gc->PosarCubAleatoriMarges2(cj->gc->matCubAleatori);
                ++numCubsAleatorisPosats;  // counted even when the column was full
                deltaTimeBonusPlujaCubs = 0;
            }
            deltaTimeBonusPlujaCubs += dt;
        } else {
            // Reached in the frame after the last cube was counted.
            ActivarBonusPlujaCubs(false);
            EventFeed::Send(GameEvent::Kind::BonusEnded);
        }
    }

    if (bonusAlentirActiu) {
        dp.ActRodaTempsBonusAlentir(1 - deltaTimeBonusAlentir / segonsDuracioBonusAlentirAfegit);
        if (deltaTimeBonusAlentir > segonsDuracioBonusAlentirAfegit) {
            ActivarBonusAlentir(false);
            EventFeed::Send(GameEvent::Kind::BonusEnded);
        }
        deltaTimeBonusAlentir += dt;
    }

    if (bonusCubsIrrompiblesActiu) {
        dp.ActRodaTempsBonusCubsIrrompibles(1 -
                                            deltaTimeBonusCubsIrrompibles / segonsDuracioBonusCubsIrrompiblesAfegit);
        if (deltaTimeBonusCubsIrrompibles > segonsDuracioBonusCubsIrrompiblesAfegit) {
            ActivarBonusCubsIrrompibles(false);
            EventFeed::Send(GameEvent::Kind::BonusEnded);
        }
        deltaTimeBonusCubsIrrompibles += dt;
    }
}

// --- Activation: a start while active only lengthens the bonus ----------------------------

void Bonuses::ActivarBonus(Bonus enumBonus, bool sn) {
    // Sent before the effect is applied, and also when the call merely lengthens a running bonus.
    EventFeed::Send(sn ? GameEvent::Kind::BonusStarted : GameEvent::Kind::BonusEnded);
    switch (enumBonus) {
        case Bonus::CubsIlimitats: ActivarBonusCubsIlimitats(sn); break;
        case Bonus::Barreres: ActivarBonusBarreres(sn); break;
        case Bonus::PlujaCubs: ActivarBonusPlujaCubs(sn); break;
        // An instant effect: it sets no flag and has no timer to end it.
        case Bonus::MargesCubs: cj->gc->PosarCubsMarges(); break;
        case Bonus::Alentir: ActivarBonusAlentir(sn); break;
        case Bonus::CubsIrrompibles: ActivarBonusCubsIrrompibles(sn); break;
        case Bonus::Triplicar: break;  // the ball copies itself
    }
}

void Bonuses::ActivarBonusCubsIlimitats(bool sn) {
    DadesPantalla& dp = ScreenData(*cj);
    if (sn && bonusCubsIlimitatsActiu) {
        // Adds to the total and leaves the elapsed time alone. With a duration of 10 and 4 seconds
        // gone, the total becomes 20 and the wheel jumps from 0.6 to 0.8.
        segonsDuracioBonusCubsIlimitatsAfegit += Ajust::segonsDuracioBonusCubsIlimitats;
    } else if (sn) {
        deltaTimeBonusCubsIlimitats = 0;
        segonsDuracioBonusCubsIlimitatsAfegit = Ajust::segonsDuracioBonusCubsIlimitats;
        bonusCubsIlimitatsActiu = true;
        Mostrar(dp.RodaTempsBonusCubsIlimitats, true);
        Mostrar(dp.TextCubsDisponibles, false);
        // Fills the stock once at the start; lengthening the bonus does not fill it again.
        cj->NumCubsDisponibles(Ajust::numCubsDisponiblesMax);
    } else {
        bonusCubsIlimitatsActiu = false;
        Mostrar(dp.RodaTempsBonusCubsIlimitats, false);
        Mostrar(dp.TextCubsDisponibles, true);
    }
}

void Bonuses::ActivarBonusBarreres(bool sn) {
    DadesPantalla& dp = ScreenData(*cj);
    if (sn && bonusBarreresActiu) {
        segonsDuracioBonusBarreresAfegit += Ajust::segonsDuracioBonusBarreres;
    } else if (sn) {
        deltaTimeBonusBarreres = 0;
        segonsDuracioBonusBarreresAfegit = Ajust::segonsDuracioBonusBarreres;
        // The walls are switched with the flag; lengthening leaves them as they are.
        cj->MostrarParets(true);
        Mostrar(dp.RodaTempsBonusBarreres, true);
        bonusBarreresActiu = true;
    } else {
        cj->MostrarParets(false);
        Mostrar(dp.RodaTempsBonusBarreres, false);
        bonusBarreresActiu = false;
    }
}

// The time since the last rain cube carries over from an earlier rain.
void Bonuses::ActivarBonusPlujaCubs(bool sn) {
    DadesPantalla& dp = ScreenData(*cj);
    if (sn && bonusPlujaCubsActiu) {
        // Raises the target and keeps the cubes already counted: 4 of 10 becomes 4 of 20.
        bonusPlujaCubsNumCubsAfegit += Ajust::numCubsBonusPlujaCubs;
    } else if (sn) {
        numCubsAleatorisPosats = 0;
        bonusPlujaCubsNumCubsAfegit = Ajust::numCubsBonusPlujaCubs;
        Mostrar(dp.RodaTempsBonusPlujaCubs, true);
        bonusPlujaCubsActiu = true;
    } else {
        Mostrar(dp.RodaTempsBonusPlujaCubs, false);
        bonusPlujaCubsActiu = false;
    }
}

void Bonuses::ActivarBonusAlentir(bool sn) {
    DadesPantalla& dp = ScreenData(*cj);
    if (sn && bonusAlentirActiu) {
        // Must not touch the speed: halving it again here would not be undone by the single
        // doubling at the end.
        segonsDuracioBonusAlentirAfegit += Ajust::segonsDuracioBonusAlentir;
    } else if (sn) {
        deltaTimeBonusAlentir = 0;
        segonsDuracioBonusAlentirAfegit = Ajust::segonsDuracioBonusAlentir;
        Mostrar(dp.RodaTempsBonusAlentir, true);
        bonusAlentirActiu = true;
        // No ball is changed directly: each sees in its next Update that its length differs from
        // the new speed and rescales itself.
        cj->VelocitatBola(cj->VelocitatBola() / 2);  // integer division: an odd speed loses one
        dp.CanviaColorVelocitatXBonus();
        // The size is 1.0 while the bonus runs and 0.5 after it; both values are absolute, so they
        // do not build up over several bonuses.
        cj->CanviarMidaBoles(1.0f);
    } else {
        Mostrar(dp.RodaTempsBonusAlentir, false);
        bonusAlentirActiu = false;
        // Undoes the halving, so this branch must run once for each start; it does not test the
        // flag. A speed of 401 becomes 200 and comes back as 400.
        cj->VelocitatBola(cj->VelocitatBola() * 2);
        dp.CanviaColorVelocitatXBonus();
        cj->CanviarMidaBoles(0.5f);
    }
}

void Bonuses::ActivarBonusCubsIrrompibles(bool sn) {
    DadesPantalla& dp = ScreenData(*cj);
    if (sn && bonusCubsIrrompiblesActiu) {
        segonsDuracioBonusCubsIrrompiblesAfegit += Ajust::segonsDuracioBonusCubsIrrompibles;
    } else if (sn) {
        deltaTimeBonusCubsIrrompibles = 0;
        segonsDuracioBonusCubsIrrompiblesAfegit = Ajust::segonsDuracioBonusCubsIrrompibles;
        Mostrar(dp.RodaTempsBonusCubsIrrompibles, true);
        // From here on Bola::OnTriggerEnter spares the cubes it touches, and new balls take the
        // unbreakable look in their Start.
        bonusCubsIrrompiblesActiu = true;
        dp.CanviaColorBolaXBonus();
    } else {
        Mostrar(dp.RodaTempsBonusCubsIrrompibles, false);
        bonusCubsIrrompiblesActiu = false;
        dp.CanviaColorBolaXBonus();
    }
}
