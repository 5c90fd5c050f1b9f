#include "ads/Anuncis.h"

#include "game/Ajust.h"
#include "platform/core/Time.h"

Anuncis::Ids& Anuncis::Identificadors() {
    static Ids ids;
    return ids;
}

void Anuncis::Awake() {
    const Ids& ids = Identificadors();
    appID = ids.IDAPP;
    bannerID = Ajust::PROVA ? ids.IDBANNER_PROVA : ids.IDBANNER;
    rewardID = Ajust::PROVA ? ids.IDREWARDED_PROVA : ids.IDREWARDED;
}

void Anuncis::Start() { PedirReward(); }
void Anuncis::PedirBanner() {}
void Anuncis::PedirReward() {}

rg::Routine Anuncis::MostrarBanner(float retard) {
    co_await rg::WaitForSeconds{retard};
    if (Ajust::anuncisActivats) PedirBanner();
}

void Anuncis::MostrarRewarded() {}
void Anuncis::RewardAd_OnAdRewarded() {}
void Anuncis::RewardAd_OnAdCompleted() {}
