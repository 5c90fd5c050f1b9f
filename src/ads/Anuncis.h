#pragma once
// Advertising: initialises the SDK, requests the banner, keeps a rewarded video loaded, shows
// it on request and turns the events of a watched video into a continue.
#include <string>

#include "platform/core/Component.h"

class ControladorJoc;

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

    std::string appID;
    std::string bannerID;
    std::string rewardID;

    void Awake() override;
    void Start() override;

    void PedirBanner();
    void PedirReward();
    rg::Routine MostrarBanner(float retard);
    void MostrarRewarded();
    static void RewardAd_OnAdRewarded();
    static void RewardAd_OnAdCompleted();

private:
    int rewardedToken = 0;
    int completedToken = 0;
};
