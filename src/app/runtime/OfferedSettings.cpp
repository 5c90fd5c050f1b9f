/*
 * Turns the ads and accessibility settings into one JSON object and back, the way back changing
 * the caller's settings only after every value has been read and checked.
 */
#include "app/runtime/OfferedSettings.h"

#include <nlohmann/json.hpp>

std::string OfferedSettings(const Settings& s) {
    const nlohmann::json offered = {
        {"ads",
         {{"appId", s.ads.appId},
          {"bannerId", s.ads.bannerId},
          {"rewardedId", s.ads.rewardedId},
          {"bannerTestId", s.ads.bannerTestId},
          {"rewardedTestId", s.ads.rewardedTestId},
          {"videoSeconds", s.ads.videoSeconds}}},
        {"accessibility", {{"pickupSymbols", s.accessibility.pickupSymbols}}},
    };
    // Indent -1 keeps the text on one line; the replace handler puts U+FFFD for bytes that are not
    // UTF-8, where the default handler would throw.
    return offered.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool ApplyOfferedSettings(const std::string& json, Settings& settings) {
    // With exceptions off, malformed text gives a discarded value, which the object test below
    // refuses.
    const nlohmann::json offered = nlohmann::json::parse(json, nullptr, false);
    if (!offered.is_object()) return false;
    try {
        const nlohmann::json& ads = offered.at("ads");
        Settings::Ads recordedAds;
        recordedAds.appId = ads.at("appId").get<std::string>();
        recordedAds.bannerId = ads.at("bannerId").get<std::string>();
        recordedAds.rewardedId = ads.at("rewardedId").get<std::string>();
        recordedAds.bannerTestId = ads.at("bannerTestId").get<std::string>();
        recordedAds.rewardedTestId = ads.at("rewardedTestId").get<std::string>();
        recordedAds.videoSeconds = ads.at("videoSeconds").get<double>();
        // Negated so that NaN, which fails every comparison, is refused too; 1 and 300 pass, 0.5
        // does not.
        if (!(recordedAds.videoSeconds >= Settings::kMinVideoSeconds &&
              recordedAds.videoSeconds <= Settings::kMaxVideoSeconds))
            return false;
        // Read before the first assignment, as at() and get() may still throw here.
        const bool symbols = offered.at("accessibility").at("pickupSymbols").get<bool>();
        settings.ads = std::move(recordedAds);
        settings.accessibility.pickupSymbols = symbols;
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}
