// The dump keys of the device services: the music player and the effects started in the frame, the stored preferences,
// and the ads SDK's requests and events in order.
#include <cmath>

#include <nlohmann/json.hpp>

#include "app/dump/Dump.h"
#include "platform/Facades.h"
#include "platform/ads/AdsSdk.h"
#include "platform/audio/MusicPlayer.h"
#include "platform/audio/SoundEffects.h"
#include "platform/prefs/PrefsStore.h"

namespace {

using nlohmann::json;

void Music(json& out) {
    const rg::MusicPlayer* player = rg::Application::Get().music;
    if (!player) return;
    const json state = player->Dump();
    out["music"] = {{"track", state["track"]},
                    {"playing", state["playing"]},
                    {"mute", state["mute"]},
                    {"volume", std::round(static_cast<double>(player->Volume()) * 10000.0) / 10000.0},
                    {"effects", json::array()}};
    if (const rg::SoundEffects* effects = rg::Application::Get().effects) out["music"]["effects"] = effects->Started();
}

void Prefs(json& out) {
    if (const rg::PrefsStore* prefs = rg::Application::Get().prefs) out["prefs"] = prefs->Dump();
}

void Ads(json& out) { out["ads"] = rg::AdsSdk::Instance().Log(); }

}  // namespace

void AddDevicesDump(Dump::Sections& sections) {
    sections.emplace_back("music", Music);
    sections.emplace_back("prefs", Prefs);
    sections.emplace_back("ads", Ads);
}
