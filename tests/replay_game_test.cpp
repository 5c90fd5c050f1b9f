// Recorded games play back to the same final state: a scripted game recorded headless with
// --replay-out, then played with --replay, prints the same dump as the recording printed at its
// end, also after the file went through the reader and writer; and a replay that cannot stand
// for a verified game is refused with its reason. The games are recorded by the game and played
// by the game and by the headless-only program.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "CommandOutput.h"
#include "replay/ReplayFile.h"

namespace {

// Runs the built programs as separate processes and compares what they print. Record has the game
// play a script and write a replay, Play hands that file to the program under test, and the last
// output line of each run is the dump to compare. Both work in a temporary directory that lives
// for one test. Play passes another seed and other prefs than Record, so equal dumps show that
// these come from the replay. The refusal test adds a seed to verify and checks exit status and
// message.
struct ProgramRun : CommandOutput {
    // The leading :: is needed: without it the name would find this member, which takes no
    // argument.
    std::string LastLine() const { return ::LastLine(out); }
};

// Standard error is joined to the output, because the refusal test searches one string for both
// the reason and the absence of a dump.
ProgramRun RunBinary(const std::string& program, const std::string& args) {
    return {RunCommand(program + " " + args + " 2>&1")};
}

// The parameter is the program that plays the replays.
class ReplayGame : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's files.
        dir_ = std::filesystem::temp_directory_path() / ("rollguard-replay-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        // The leaderboard points at this machine, so no run sends its requests to a real service.
        std::ofstream(dir_ / "settings.toml") << "[leaderboard]\nbase_url = \"http://127.0.0.1:9/lb/\"\n";
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Options shared by recording and playing. The prefs file is a parameter so that a playback
    // never reads the prefs its recording used.
    std::string Common(const std::string& prefsName) {
        return "--headless --lang en --settings " + (dir_ / "settings.toml").string() + " --prefs " +
               (dir_ / prefsName).string();
    }
    // Records the script (prefs fresh each time) and returns the recording's output.
    ProgramRun Record(const std::string& mode, const std::string& script, const std::filesystem::path& out) {
        std::ofstream(dir_ / "script") << script;
        // Rewritten for each recording, so a record or setting saved by the previous game cannot
        // change the next one. The streams are temporaries and close before the program starts.
        std::ofstream(dir_ / "prefs.json") << R"({"NoEsLaPrimeraPartida":1})";
        // Recording uses the game itself, not the test parameter, so the headless-only program has
        // to play files that another program wrote.
        return RunBinary(ROLLGUARD_BIN, Common("prefs.json") + " --seed 91 --mode " + mode + " --script " +
                                            (dir_ / "script").string() + " --replay-out " + out.string());
    }
    ProgramRun Play(const std::filesystem::path& replay, const std::string& extra = "") {
        std::ofstream(dir_ / "other-prefs.json") << "{}";  // the replay brings its own
        // Seed 5 differs from the 91 used for recording: a player that took its seed from the
        // command line would end with another game.
        return RunBinary(GetParam(),
                         Common("other-prefs.json") + " --seed 5 --replay " + replay.string() + " " + extra);
    }

    std::filesystem::path dir_;
};

INSTANTIATE_TEST_SUITE_P(Players, ReplayGame, ::testing::Values(ROLLGUARD_BIN, ROLLGUARD_HEADLESS_BIN),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // path of the program cannot serve as the name.
                             return info.param == ROLLGUARD_BIN ? "Game" : "HeadlessOnlyProgram";
                         });

// The keys that list what happened since the program started, before the game's scene load too.
nlohmann::json WithoutHistory(const std::string& line) {
    // The parse throws on a line that is not JSON, which fails the test, so a run that printed no
    // dump cannot pass for an equal one.
    nlohmann::json j = nlohmann::json::parse(line);
    for (const char* key : {"requests", "ads", "vibrations"}) j.erase(key);
    return j;
}

TEST_P(ReplayGame, RecordedGamesReplayToTheSameFinalDump) {
    struct Case {
        const char* what;
        const char* mode;
        const char* script;
        bool wholeHistory;  // the game starts with the program, so even the history keys match
    };
    // The scripts end with dump, which makes the dump the last line of the recording's output.
    const Case cases[] = {
        {"taps until the ball is lost", "joc",
         "tap-cell 2 3\nframes 40\ntap-cell 7 7\nseconds 25\ntap-cell 5 1\n"
         "seconds 40\ndump\n",
         true},
        {"pause, a drag, test aids, another frame time", "joc",
         "seconds 2\nback\nframes 3\nback\nframes 2\ndown 300 700\nmove 320 720\nframes 2\nmove 400 760\nup\n"
         "frames 2\npickup Triplicar 0 0\nball 0.5 0.5 2 1\ndt 0.02\nseconds 30\ndump\n",
         true},
        {"a lost focus pauses the game, taps under the pause, the back key goes on", "joc",
         "seconds 3\nfocus-lost\nframes 20\ntap-cell 4 4\nframes 5\nback\nframes 3\ntap-cell 2 2\nseconds 40\ndump\n",
         true},
        {"a game started from the menu", "menu",
         "frames 10\nclick BtnJugar\nframes 30\ntap-cell 4 4\nseconds 40\n"
         "dump\n",
         false},
        {"a game played with keys and controller buttons only", "menu",
         "frames 10\nkey Return\nframes 30\nkey Up\nkey Up\nkey Space\nframes 20\nbutton dpleft\nbutton a\n"
         "seconds 10\nbutton start\nframes 3\nbutton b\nframes 3\nkey Down\nkey Return\nseconds 40\ndump\n",
         false},
    };
    for (const Case& c : cases) {
        const auto file = dir_ / "game.rgr";
        // The cases share one file name. Without the removal, the file of the case before could
        // satisfy the existence check when this recording wrote nothing.
        std::filesystem::remove(file);
        const ProgramRun recorded = Record(c.mode, c.script, file);
        ASSERT_EQ(recorded.status, 0) << c.what << ": " << recorded.out;
        ASSERT_TRUE(std::filesystem::exists(file)) << c.what;

        // No seed to verify is given here, so the case with a placed ball and pickup plays to its
        // end although it uses test aids.
        const ProgramRun played = Play(file);
        ASSERT_EQ(played.status, 0) << c.what << ": " << played.out;
        // A game started from the menu has history from before its scene loaded, which the replay
        // does not repeat, so only the direct starts compare the full line.
        if (c.wholeHistory) {
            EXPECT_EQ(played.LastLine(), recorded.LastLine()) << c.what;
        }
        EXPECT_EQ(WithoutHistory(played.LastLine()), WithoutHistory(recorded.LastLine())) << c.what;
        // Guards against a hollow match: two dumps of a game that never ran would be equal too.
        EXPECT_NE(nlohmann::json::parse(played.LastLine())["tempsJocMs"], 0) << c.what;

        // Through the reader and the writer, and recorded again while it plays: the same game.
        std::string error;
        const auto replay = rg::replay::ReadFile(file, error);
        ASSERT_TRUE(replay) << error;
        ASSERT_TRUE(rg::replay::WriteFile(dir_ / "copy.rgr", *replay, error)) << error;
        // The copy is recorded again while it plays. Comparing that recording with the first one
        // checks the frames themselves, where equal dumps speak only for the final state.
        const ProgramRun again = Play(dir_ / "copy.rgr", "--replay-out " + (dir_ / "again.rgr").string());
        EXPECT_EQ(again.LastLine(), played.LastLine()) << c.what;
        const auto rerecorded = rg::replay::ReadFile(dir_ / "again.rgr", error);
        ASSERT_TRUE(rerecorded) << c.what << ": " << error;
        EXPECT_EQ(*rerecorded, *replay) << c.what;
    }
}

TEST_P(ReplayGame, ReplaysThatCannotBeVerifiedAreRefusedWithTheirReason) {
    const auto plain = dir_ / "plain.rgr";
    const auto aided = dir_ / "aided.rgr";
    ASSERT_EQ(Record("joc", "tap-cell 3 3\nseconds 20\n", plain).status, 0);
    // The ball command places a ball directly, and this alone makes the recording count as one
    // with test aids.
    ASSERT_EQ(Record("joc", "ball 0 0 1 1\nseconds 20\n", aided).status, 0);
    std::string error;
    const auto replay = rg::replay::ReadFile(plain, error);
    ASSERT_TRUE(replay) << error;
    const std::string seed = std::to_string(replay->header.seed);

    std::vector<uint8_t> bytes = rg::replay::Encode(*replay);
    // XOR with a value other than zero is certain to change the byte, and the checksum then no
    // longer matches.
    bytes[bytes.size() / 2] ^= 0x55;
    std::ofstream(dir_ / "damaged.rgr", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Only the build differs, and WriteFile gives the copy a valid checksum, so the refusal cannot
    // be blamed on damage.
    rg::replay::Replay otherBuild = *replay;
    otherBuild.header.build = "rollguard 0.0.1";
    ASSERT_TRUE(rg::replay::WriteFile(dir_ / "other-build.rgr", otherBuild, error)) << error;

    struct Case {
        const char* what;
        std::filesystem::path file;
        std::string seed;
        int status;
        const char* reason;
    };
    // Status 2 stands for a file that could not be read and 3 for a sound replay that cannot be
    // verified. An empty seed means the file's own is used.
    const Case cases[] = {
        {"another seed", plain, std::to_string(replay->header.seed + 1), 3, "not played with the ticket's seed"},
        {"a test aid", aided, "", 3, "uses test aids"},
        {"a damaged file", dir_ / "damaged.rgr", seed, 2, "damaged"},
        {"another build", dir_ / "other-build.rgr", seed, 3, "cannot verify"},
        {"a missing file", dir_ / "none.rgr", seed, 2, "cannot read"},
    };
    for (const Case& c : cases) {
        std::string useSeed = c.seed;
        if (useSeed.empty()) {
            const auto r = rg::replay::ReadFile(c.file, error);
            ASSERT_TRUE(r) << error;
            // Passing the aided file its own seed rules out a seed mismatch, leaving the test aids
            // as the reason for the refusal.
            useSeed = std::to_string(r->header.seed);
        }
        const ProgramRun run = Play(c.file, "--verify-seed " + useSeed);
        EXPECT_EQ(run.status, c.status) << c.what << ": " << run.out;
        EXPECT_NE(run.out.find(c.reason), std::string::npos) << c.what << ": " << run.out;
        // A dump begins with this text, so finding it would mean the refused replay had been
        // played and reported.
        EXPECT_EQ(run.out.find("{\"frame\""), std::string::npos) << c.what << ": no dump for a refused replay";
    }
    // The counterpart of the refusals: the same plain file with its own seed is accepted, so each
    // case fails through the one thing it changes.
    const ProgramRun good = Play(plain, "--verify-seed " + seed);
    EXPECT_EQ(good.status, 0) << good.out;
}

}  // namespace
