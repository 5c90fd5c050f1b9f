// The same seed and script give byte-identical dumps, in both modes.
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

}  // namespace
