#pragma once
// The game at its menu against the verified board's routes answered in-process, with the steps
// its tests take: a game played to its game-over screen, a score saved, the game launched again.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "FakeVerifiedService.h"
#include "GameFixture.h"
#include "platform/Facades.h"
#include "platform/core/GameObject.h"
#include "platform/ui/UiComponents.h"
#include "replay/ReplayFile.h"
#include "scene/SceneIndex.h"

inline std::optional<rg::replay::Replay> Decoded(const std::string& bytes) {
    std::string error;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    auto replay = rg::replay::Decode({data, bytes.size()}, error);
    EXPECT_TRUE(replay) << error;
    return replay;
}

inline bool Active(const nlohmann::json& dump, const std::string& name) {
    const nlohmann::json& active = dump["active"];
    return std::find(active.begin(), active.end(), name) != active.end();
}

// A label of the scene drawn now.
inline bool LabelShown(const std::string& name) {
    const rg::Text* label = SceneIndex::Find()->Label(name);
    return label && label->gameObject().ActiveInHierarchy();
}

class VerifiedBoardGame : public GameFixture {
protected:
    void SetUp() override {
        settings = std::string("[leaderboard]\nbase_url = \"") + FakeVerifiedService::kPeerBase + "\"\n";
    }

    // The menu, its first frames with the service answering (the board's probe and the ticket).
    void StartAtMenu(const std::string& lang = "en") {
        Start("menu", R"({"NoEsLaPrimeraPartida":1})", lang, 7);
        rg::Application::Get().http = &service;
        Frames(3);
    }
    // From the menu into a game, played until its game-over screen shows.
    void PlayAGame() {
        Run("click BtnJugar\nframes 2\ntap-cell 3 3\nseconds 1\nball 7 0 5 0\nseconds 2\n");
        ASSERT_EQ(State()["estat"], "JocAcabat");
    }
    void Save(const std::string& name) { Run("type InputNomUsuari " + name + "\nclick BtnGuardarPuntuacio\n"); }
    // The game launched again beside the same prefs (a page reloaded, the program started anew).
    void Relaunch() {
        Launch(RunOptions("menu", "en", 7));
        if (!runtime) return;
        rg::Application::Get().http = &service;
        Frames(3);
    }
    std::filesystem::path KeptTicket() const { return dir / "verified-ticket.json"; }
    nlohmann::json Verified() { return State()["verified"]; }

    FakeVerifiedService service;
};
