#pragma once
// The game fixture plus runs that follow one another on the same prefs file, as when the player
// quits and starts the game again, and quick access to the device services.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "GameFixture.h"
#include "platform/Facades.h"
#include "platform/audio/MusicPlayer.h"
#include "platform/device/Vibrator.h"
#include "screen/DadesPantalla.h"

class RestartFixture : public GameFixture {
protected:
    // Ends the current run and starts the next one in the same folder.
    void Restart(const std::string& mode = "joc", bool hasVibrator = true, uint64_t seed = 1) {
        AppOptions options = RunOptions(mode, "en", seed);
        options.headlessVibrator = hasVibrator;
        Launch(options);
    }

    rg::MusicPlayer& Music() { return *rg::Application::Get().music; }
    rg::Vibrator& Vibrator() { return *rg::Application::Get().vibrator; }
    // The prefs file as it is on disk now.
    nlohmann::json StoredPrefs() {
        std::ifstream in(dir / "prefs.json");
        return in ? nlohmann::json::parse(in, nullptr, false) : nlohmann::json();
    }
    bool Shown(const std::string& name) {
        const nlohmann::json active = State()["active"];
        return std::find(active.begin(), active.end(), name) != active.end();
    }
    // The last ball is lost and the game-over screen comes up.
    void LoseTheGame() {
        for (rg::GameObject* b : rg::CurrentScene().FindGameObjectsWithTag(Tags::Bola)) rg::Destroy(b);
        Frames(40);
        ASSERT_EQ(State()["estat"], "JocAcabat");
        ASSERT_TRUE(cj().dp->PantallaGameOver->ActiveInHierarchy()) << "the game-over screen is up";
    }
};
