#pragma once
// Advertising: initialises the SDK, requests the banner, keeps a rewarded video loaded, shows
// it on request and turns the events of a watched video into a continue.
#include <memory>
#include <string>

#include "platform/core/Component.h"

class ControladorJoc;
namespace rg {
class BannerView;
class RewardedVideo;
}  // namespace rg

class Anuncis : public rg::ComponentOf<Anuncis> {
public:
    // Identifiers of the SDK, filled from the settings file.
    struct Ids {
        std::string IDAPP;
        std::string IDBANNER;
        std::string IDREWARDED;
        std::string IDBANNER_PROVA;
        std::string IDREWARDED_PROVA;
    };
    static Ids& Identificadors();

    std::shared_ptr<rg::BannerView> bannerAd;  // the last banner created
    rg::RewardedVideo* rewardAd = nullptr;     // the SDK's, shared by the whole application
    std::string appID;
    std::string bannerID;
    std::string rewardID;

    void Awake() override;
    void Start() override;

    void PedirBanner();
    void PedirReward();
    rg::Routine MostrarBanner(float retard);
    void MostrarRewarded();
    // The SDK's event handlers. They outlive this component (the video object outlives scene
    // loads), so they reach only the current controller; each removes its own subscription.
    static void RewardAd_OnAdRewarded(int subscription);
    static void RewardAd_OnAdCompleted(int subscription);

private:
    int rewardedSubscription_ = 0;  // this component's latest subscription to the reward event
};
