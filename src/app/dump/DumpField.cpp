// The dump keys of the play field: debris in flight, and the timers of the lasting bonuses
// (elapsed and total in whole milliseconds; the rain in cubes placed and cubes in all).
#include <cmath>

#include <nlohmann/json.hpp>

#include "app/dump/Dump.h"
#include "field/Bonuses.h"
#include "field/TrossosObjecte.h"
#include "game/ControladorJoc.h"
#include "game/Tags.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/ui/UiComponents.h"
#include "screen/DadesPantalla.h"

namespace {

using nlohmann::json;

// Rounds to the nearest millisecond instead of cutting off: 0.0166 seconds is 16.6 and gives 17.
long long Ms(float seconds) { return std::llround(static_cast<double>(seconds) * 1000.0); }

// Null means there is no such wheel; a wheel that exists but is hidden gives an object with
// `shown` false.
json Wheel(const rg::Image* wheel) {
    if (!wheel) return nullptr;
    return {{"shown", wheel->gameObject().ActiveInHierarchy()},
            {"fill", std::round(static_cast<double>(wheel->fillAmount) * 10000.0) / 10000.0}};
}

void Field(json& out) {
    rg::Scene* scene = rg::Scene::Current();
    if (!scene) return;
    out["debris"] = scene->FindObjectsOfType<TrossosObjecte>().size();
    ControladorJoc* cj = ControladorJoc::OfScene();
    // The debris count is already written by now, so it appears even without a controller. Timers
    // and wheels need both the bonuses and the screen data, and are left out together.
    if (!cj || !cj->bs || !cj->dp) return;
    const Bonuses& bs = *cj->bs;
    const DadesPantalla& dp = *cj->dp;
    // For a bonus 2.5 seconds into a total of 10, this gives elapsedMs 2500 and totalMs 10000.
    auto timed = [](float elapsed, float total) { return json{{"elapsedMs", Ms(elapsed)}, {"totalMs", Ms(total)}}; };
    out["bonusTimers"] = {
        {"CubsIlimitats", timed(bs.deltaTimeBonusCubsIlimitats, bs.segonsDuracioBonusCubsIlimitatsAfegit)},
        {"Barreres", timed(bs.deltaTimeBonusBarreres, bs.segonsDuracioBonusBarreresAfegit)},
        {"PlujaCubs",
         {{"placed", bs.numCubsAleatorisPosats},
          {"total", bs.bonusPlujaCubsNumCubsAfegit},
          {"sinceLastMs", Ms(bs.deltaTimeBonusPlujaCubs)}}},
        {"Alentir", timed(bs.deltaTimeBonusAlentir, bs.segonsDuracioBonusAlentirAfegit)},
        {"CubsIrrompibles", timed(bs.deltaTimeBonusCubsIrrompibles, bs.segonsDuracioBonusCubsIrrompiblesAfegit)},
    };
    // Uses the same keys as bonusTimers, so a reader can set each wheel's fill against its timer;
    // keep the two lists in step.
    out["bonusWheels"] = {
        {"CubsIlimitats", Wheel(dp.RodaTempsBonusCubsIlimitats)},
        {"Barreres", Wheel(dp.RodaTempsBonusBarreres)},
        {"PlujaCubs", Wheel(dp.RodaTempsBonusPlujaCubs)},
        {"Alentir", Wheel(dp.RodaTempsBonusAlentir)},
        {"CubsIrrompibles", Wheel(dp.RodaTempsBonusCubsIrrompibles)},
    };
}

}  // namespace

void AddFieldDump(Dump::Sections& sections) { sections.emplace_back("field", Field); }
