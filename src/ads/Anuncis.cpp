/*
 * Drives the ads from the scene's side: identifiers are picked and the SDK initialised in Awake,
 * and Start makes the first video request. Each video request subscribes static handlers to the
 * shared video object before loading. Those handlers pass a watched video on to the scene's
 * current controller.
 */
#include "ads/Anuncis.h"

#include "game/Ajust.h"
#include "game/ControladorJoc.h"
#include "platform/Facades.h"
#include "platform/ads/AdsSdk.h"

namespace {

// Subscribes handler(token of this subscription) to the event; returns the token.
int Subscribe(rg::AdEvent& event, void (*handler)(int)) {
    // The token is known only after the event's Subscribe returns, yet the handler needs it, so
    // both share this heap integer, which the lambda keeps alive after the function ends.
    auto token = std::make_shared<int>(0);
    *token = event.Subscribe([token, handler] { handler(*token); });
    return *token;
}

}  // namespace

Anuncis::Ids& Anuncis::Identificadors() { return rg::PerRun<Ids>(); }

void Anuncis::Awake() {
    const Ids& ids = Identificadors();
    appID = ids.IDAPP;
    bannerID = Ajust::PROVA ? ids.IDBANNER_PROVA : ids.IDBANNER;
    rewardID = Ajust::PROVA ? ids.IDREWARDED_PROVA : ids.IDREWARDED;
    rg::AdsSdk::Instance().Initialize(appID);
}

void Anuncis::Start() {
    PedirReward();
    rewardAd->OnAdRewarded.Unsubscribe(rewardedSubscription_);
}

void Anuncis::PedirBanner() {
    bannerAd = std::make_shared<rg::BannerView>(bannerID, rg::AdSize::Banner, rg::AdPosition::Bottom);
    bannerAd->LoadAd();
}

void Anuncis::PedirReward() {
    rewardAd = &rg::RewardedVideo::Instance();
    rewardedSubscription_ = Subscribe(rewardAd->OnAdRewarded, RewardAd_OnAdRewarded);
    Subscribe(rewardAd->OnAdCompleted, RewardAd_OnAdCompleted);
    rewardAd->LoadAd(rewardID);
}

rg::Routine Anuncis::MostrarBanner(float retard) {
    co_await rg::WaitForSeconds{retard};
    // The switch is read after the wait, so ads turned off during the delay still stop the banner.
    if (Ajust::anuncisActivats) PedirBanner();
}

void Anuncis::MostrarRewarded() {
    rg::RewardedVideo::Instance().Show();
    PedirReward();
}

void Anuncis::RewardAd_OnAdRewarded(int subscription) {
    if (ControladorJoc* cj = ControladorJoc::OfScene()) cj->ContinuarHaventVistVideo();
    rg::RewardedVideo::Instance().OnAdRewarded.Unsubscribe(subscription);
}

void Anuncis::RewardAd_OnAdCompleted(int subscription) {
    if (ControladorJoc* cj = ControladorJoc::OfScene()) cj->ContinuarHaventVistVideo();
    rg::RewardedVideo::Instance().OnAdCompleted.Unsubscribe(subscription);
}
