// The same seed and script give byte-identical dumps, in both modes, from the game and from the
// headless-only program alike.
#include <gtest/gtest.h>

#include <algorithm>

#include "DeterminismRuns.h"

namespace {

TEST(Determinism, SameSeedAndScriptGiveIdenticalDumps) {
    const DeterminismFolder folder("rollguard-det");
    for (const DeterminismRun& run : DeterminismRuns({77})) {
        std::string dumps[2];
        for (std::string& d : dumps) d = folder.Play(ROLLGUARD_BIN, run);
        EXPECT_FALSE(dumps[0].empty()) << Describe(run);
        EXPECT_EQ(std::count(dumps[0].begin(), dumps[0].end(), '\n'), run.dumps) << Describe(run);
        EXPECT_EQ(dumps[0], dumps[1]) << Describe(run);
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
