// The browser build's headless driver, run by node, plays exactly the native game: the same
// dumps, byte for byte, for every determinism script and seed in both modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "CommandOutput.h"
#include "DeterminismRuns.h"
#include "replay/ReplayFile.h"

namespace {

// Where two outputs first differ, with a little of each around it.
[[maybe_unused]] std::string FirstDifference(const std::string& a, const std::string& b) {
    const size_t at = std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin();
    const size_t line = std::count(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(at), '\n') + 1;
    const size_t from = at > 60 ? at - 60 : 0;
    return "dump line " + std::to_string(line) + "\n native: ..." + a.substr(from, 160) + "\n node:   ..." +
           b.substr(from, 160);
}

#ifdef ROLLGUARD_WEB_BUILD_DIR
// The command that runs the browser build's node driver; empty when that build has none.
std::string NodeDriver() {
    const std::filesystem::path build = ROLLGUARD_WEB_BUILD_DIR;
    if (!std::filesystem::exists(build / "rollguard.js")) return {};
    return "ROLLGUARD_WEB_BUILD='" + build.string() + "' " ROLLGUARD_SOURCE_DIR "/scripts/rollguard-node";
}
#endif

TEST(WebNodeDriver, DumpsAreByteIdenticalToTheNativeDriver) {
#ifndef ROLLGUARD_WEB_BUILD_DIR
    GTEST_SKIP() << "no browser build configured (ROLLGUARD_WEB_BUILD_DIR; scripts/test sets it)";
#else
    const std::string node = NodeDriver();
    ASSERT_FALSE(node.empty()) << "the node driver is missing: run scripts/web --build-only (build folder "
                               << ROLLGUARD_WEB_BUILD_DIR << ")";
    const DeterminismFolder folder("rollguard-node-det");
    for (const DeterminismRun& run : DeterminismRuns({1, 77, 2026})) {
        const std::string native = folder.Play(ROLLGUARD_BIN, run);
        const std::string web = folder.Play(node, run);
        ASSERT_EQ(std::count(native.begin(), native.end(), '\n'), run.dumps) << Describe(run);
        EXPECT_TRUE(web == native) << Describe(run) << ": " << FirstDifference(native, web);
    }
#endif
}

// The last line `command` prints (standard error dropped).
[[maybe_unused]] std::string LastLineOf(const std::string& command) {
    return LastLine(RunCommand(command + " 2>/dev/null").out);
}

// A game the browser's code records is a game the service's native builds verify (the game and the
// headless-only program): played from its replay with --verify-seed, it ends in the same final dump.
TEST(WebNodeDriver, AGameItRecordsVerifiesNativelyToTheSameFinalDump) {
#ifndef ROLLGUARD_WEB_BUILD_DIR
    GTEST_SKIP() << "no browser build configured (ROLLGUARD_WEB_BUILD_DIR; scripts/test sets it)";
#else
    const std::string node = NodeDriver();
    ASSERT_FALSE(node.empty()) << "the node driver is missing: run scripts/web --build-only (build folder "
                               << ROLLGUARD_WEB_BUILD_DIR << ")";
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("rollguard-node-verify-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "settings.toml") << "[leaderboard]\nbase_url = \"http://127.0.0.1:9/lb/\"\n";
    std::ofstream(dir / "prefs.json") << R"({"NoEsLaPrimeraPartida":1})";
    std::ofstream(dir / "other-prefs.json") << "{}";  // the replay brings its own
    const struct {
        const char* what;
        const char* mode;
        const char* script;
    } games[] = {
        {"taps until the ball is lost", "joc",
         "tap-cell 2 3\nframes 40\ntap-cell 7 7\nseconds 25\ntap-cell 5 1\nseconds 40\ndump\n"},
        {"a game from the menu, paused, saved under a name", "menu",
         "frames 10\nclick BtnJugar\nframes 30\ntap-cell 4 4\nseconds 3\nback\nframes 20\nback\nseconds 40\n"
         "type InputNomUsuari Anna B\nclick BtnGuardarPuntuacio\nframes 2\ndump\n"},
    };
    for (const auto& g : games) {
        SCOPED_TRACE(g.what);
        std::ofstream(dir / "script") << g.script;
        const auto file = dir / "game.rgr";
        std::filesystem::remove(file);
        const std::string common = " --headless --lang en --settings " + (dir / "settings.toml").string();
        const std::string recorded =
            LastLineOf(node + common + " --prefs " + (dir / "prefs.json").string() + " --seed 19 --mode " + g.mode +
                       " --script " + (dir / "script").string() + " --replay-out " + file.string());
        ASSERT_FALSE(recorded.empty());
        std::string error;
        const auto replay = rg::replay::ReadFile(file, error);
        ASSERT_TRUE(replay) << error;
        EXPECT_FALSE(replay->UsesTestAids());
        for (const std::string verifier : {ROLLGUARD_BIN, ROLLGUARD_HEADLESS_BIN}) {
            SCOPED_TRACE(verifier);
            const std::string verified =
                LastLineOf(verifier + common + " --prefs " + (dir / "other-prefs.json").string() + " --replay " +
                           file.string() + " --verify-seed " + std::to_string(replay->header.seed));
            nlohmann::json a = nlohmann::json::parse(recorded), b = nlohmann::json::parse(verified, nullptr, false);
            ASSERT_TRUE(b.is_object()) << verified;
            EXPECT_EQ(b["estat"], "JocAcabat");
            EXPECT_NE(b["tempsJocMs"], 0);
            // A verifying run adds the time the game ranks by: at 60 frames a second, its clock's.
            EXPECT_EQ(b["verifiedTimeMs"], b["tempsJocMs"]);
            b.erase("verifiedTimeMs");
            // What happened before the game's scene load (a menu's requests, ads, vibrations) is not replayed.
            for (const char* key : {"requests", "ads", "vibrations"}) {
                a.erase(key);
                b.erase(key);
            }
            EXPECT_EQ(b, a);
        }
    }
    std::filesystem::remove_all(dir);
#endif
}

}  // namespace
