#pragma once
// A real scene "Game" run headless: a runtime with its own prefs and settings files in a
// temporary folder, a script runner, and quick access to the controller and the dump.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/driver/ScriptRunner.h"
#include "app/dump/Dump.h"
#include "app/runtime/GameRuntime.h"
#include "game/ControladorJoc.h"
#include "game/Tags.h"
#include "platform/core/Scene.h"

class GameFixture : public ::testing::Test {
protected:
    void TearDown() override {
        runner.reset();
        runtime.reset();
        std::filesystem::remove_all(dir);
    }

    // Starts the game; `prefs` is the prefs file's JSON text ("" = no file: a first run).
    void Start(const std::string& mode = "joc", const std::string& prefs = R"({"NoEsLaPrimeraPartida":1})",
               const std::string& lang = "en", uint64_t seed = 1) {
        // The old runtime goes first: its teardown clears the device services the new one sets.
        runner.reset();
        runtime.reset();
        if (!dir.empty()) std::filesystem::remove_all(dir);
        dir = std::filesystem::temp_directory_path() /
              ("rollguard-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(dir);  // Left by an earlier process that had this pid.
        std::filesystem::create_directories(dir);
        if (!prefs.empty()) std::ofstream(dir / "prefs.json") << prefs;
        std::ofstream(dir / "settings.toml") << settings;
        AppOptions options = RunOptions(mode, lang, seed);
        options.canQuit = canQuit;
        options.quitLeavesPage = quitLeavesPage;
        options.canWatchLastGame = canWatchLastGame;
        options.verifiedBoard = verifiedBoard;
        options.daily = daily;
        options.localServiceError = localServiceError;
        Launch(options);
    }

    // A headless run in this test's folder, on its prefs and settings files.
    AppOptions RunOptions(const std::string& mode, const std::string& lang, uint64_t seed) const {
        AppOptions options;
        options.headless = true;
        options.seed = seed;
        options.mode = mode;
        options.lang = lang;
        options.prefsFile = (dir / "prefs.json").string();
        options.settingsFile = (dir / "settings.toml").string();
        return options;
    }
    // Starts the game with `options`, the previous run (if any) ended first.
    void Launch(const AppOptions& options) {
        runner.reset();
        runtime.reset();
        std::string error;
        runtime = GameRuntime::Create(options, error);
        ASSERT_TRUE(runtime) << error;
        runner = std::make_unique<ScriptRunner>(*runtime, out, err);
    }

    // Runs script lines; fails the test on a script error.
    void Run(const std::string& script) {
        std::istringstream in(script);
        EXPECT_TRUE(runner->Run(in)) << err.str();
    }
    void Frames(int n, float dt = 1.0f / 60) {
        for (int i = 0; i < n; ++i) runtime->Frame(dt);
    }

    ControladorJoc& cj() {
        rg::GameObject* go = rg::CurrentScene().FindWithTag(Tags::GameController);
        return *go->GetComponent<ControladorJoc>();
    }
    nlohmann::json State() { return Dump::Build(); }

    bool canQuit = true;            // false: a web page, nothing to quit to
    bool quitLeavesPage = false;    // true: a web page that leaves through the browser's history
    bool canWatchLastGame = false;  // true: the desktop window, which can play the last game again
    bool verifiedBoard = true;      // false: the run takes no part in the verified board
    bool daily = false;             // true: the run starts the day's game (--daily)
    std::string localServiceError;  // what a launcher says of its local service: "", "busy", "failed"
    std::string settings = "[leaderboard]\nbase_url = \"http://127.0.0.1:9/lb/\"\n";
    std::filesystem::path dir;
    std::unique_ptr<GameRuntime> runtime;
    std::unique_ptr<ScriptRunner> runner;
    std::ostringstream out, err;
    static inline int counter = 0;
};
