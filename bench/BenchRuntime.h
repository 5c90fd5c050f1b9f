#pragma once
// A game runtime for a benchmark: English, the first-run help already seen, a leaderboard address
// nothing answers on, and only warnings logged. Its settings and prefs live in a folder of the
// system's temporary directory named by `folder`.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/runtime/GameRuntime.h"
#include "platform/Facades.h"

struct BenchRuntimeOptions {
    const char* folder = "rollguard-bench";
    int seed = 1;
    std::string mode = "joc";
    bool headless = true;
};

inline std::unique_ptr<GameRuntime> MakeBenchRuntime(const BenchRuntimeOptions& o) {
    const auto dir = std::filesystem::temp_directory_path() / o.folder;
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "settings.toml") << "[leaderboard]\nbase_url = \"http://127.0.0.1:9/lb/\"\n";
    std::ofstream(dir / "prefs.json") << R"({"NoEsLaPrimeraPartida":1})";
    AppOptions options;
    options.headless = o.headless;
    options.seed = o.seed;
    options.mode = o.mode;
    options.lang = std::string("en");
    options.settingsFile = (dir / "settings.toml").string();
    options.prefsFile = (dir / "prefs.json").string();
    rg::Log::SetMinimumLevel(rg::LogLevel::Warning);
    std::string error;
    return GameRuntime::Create(options, error);
}
