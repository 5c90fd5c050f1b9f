// The same seed and script give byte-identical dumps, in both modes, from the game and from the
// headless-only program alike; in a game, the dumps of the bonus script show what it did.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "DeterminismRuns.h"

namespace {

std::vector<nlohmann::json> Parsed(const std::string& dumps) {
    std::vector<nlohmann::json> parsed;
    std::istringstream lines(dumps);
    for (std::string line; std::getline(lines, line);) parsed.push_back(nlohmann::json::parse(line, nullptr, false));
    return parsed;
}

// Whatever the seed: the opening walls' 20 s, doubled by the walls pickup, and three balls from
// the triple pickup with cubes locked on the board by the fourth dump.
void ExpectTheBonusesTaken(const std::vector<nlohmann::json>& dumps) {
    ASSERT_EQ(dumps.size(), 5u);
    EXPECT_EQ(dumps[0]["bonusTimers"]["Barreres"]["totalMs"], 20000) << "the opening walls";
    EXPECT_EQ(dumps[3]["bonusTimers"]["Barreres"]["totalMs"], 40000) << "lengthened by the walls pickup";
    EXPECT_EQ(dumps[3]["numBoles"], 3) << "the triple pickup was taken";
    const nlohmann::json& cubes = dumps[3]["cubes"];
    EXPECT_TRUE(std::any_of(cubes.begin(), cubes.end(), [](const nlohmann::json& c) {
        return c.value("locked", false);
    })) << "cubes on the board";
}

TEST(Determinism, SameSeedAndScriptGiveIdenticalDumps) {
    const DeterminismFolder folder("rollguard-det");
    for (const DeterminismRun& run : DeterminismRuns({77})) {
        SCOPED_TRACE(Describe(run));
        std::string dumps[2];
        for (std::string& d : dumps) d = folder.Play(ROLLGUARD_BIN, run);
        EXPECT_EQ(std::count(dumps[0].begin(), dumps[0].end(), '\n'), run.dumps);
        EXPECT_EQ(dumps[0], dumps[1]);
        const std::vector<nlohmann::json> parsed = Parsed(dumps[0]);
        for (const nlohmann::json& dump : parsed) {
            ASSERT_TRUE(dump.is_object()) << dumps[0];
            EXPECT_TRUE(dump["frame"].is_number());
            EXPECT_TRUE(dump["debris"].is_number());
        }
        if (run.script.filename() == "bonuses.txt" && run.mode == "joc") ExpectTheBonusesTaken(parsed);
    }
}

TEST(Determinism, TheHeadlessOnlyProgramPlaysTheGamesByteForByte) {
    const DeterminismFolder folder("rollguard-det-lean");
    for (const DeterminismRun& run : DeterminismRuns({1, 77, 2026})) {
        const std::string game = folder.Play(ROLLGUARD_BIN, run);
        EXPECT_EQ(std::count(game.begin(), game.end(), '\n'), run.dumps) << Describe(run);
        EXPECT_TRUE(folder.Play(ROLLGUARD_HEADLESS_BIN, run) == game) << Describe(run);
    }
}

}  // namespace
