// The host step's frame times: capped in play, yet adding up to the real time that passed once
// the game is frozen, so a verified board finds a game's recorded time equal to its wall time.
#include "app/host/RealTimeLedger.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct Step {
    float measured;
    float timeScale;
    int frames;
};

// Runs the steps of one game; the sum of what was measured and of what the frames got.
void Play(RealTimeLedger& ledger, const std::vector<Step>& steps, double& real, double& recorded, float& longestInPlay,
          uint64_t game = 1) {
    for (const Step& s : steps)
        for (int i = 0; i < s.frames; ++i) {
            const float dt = ledger.FrameSeconds(s.measured, s.timeScale, game);
            EXPECT_EQ(std::round(dt * 65536.0f), dt * 65536.0f) << "whole steps of 1/65536 s";
            EXPECT_LE(dt, s.timeScale > 0 ? RealTimeLedger::kMaxPlayFrame : RealTimeLedger::kMaxFrozenFrame);
            if (s.timeScale > 0) longestInPlay = std::max(longestInPlay, dt);
            real += s.measured;
            recorded += dt;
        }
}

TEST(RealTimeLedger, StallsInPlayAreCappedAndPaidBackWhileTheGameIsFrozen) {
    const struct {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"a stall in play, then the game-over screen",
         {{1 / 60.f, 1, 120}, {5, 1, 1}, {1 / 60.f, 1, 30}, {1 / 60.f, 0, 2}}},
        {"a page hidden for five minutes while paused",
         {{1 / 60.f, 1, 60}, {1 / 60.f, 0, 10}, {300, 0, 1}, {1 / 60.f, 0, 20}}},
        {"a hidden page in play: the long frame comes before the pause",
         {{1 / 60.f, 1, 60}, {120, 1, 1}, {1 / 60.f, 0, 10}}},
        {"many short stalls", {{0.5f, 1, 40}, {1 / 144.f, 1, 500}, {1 / 60.f, 0, 5}}},
        {"frame times no step can hold exactly", {{1 / 60.f, 1, 7000}, {1 / 60.f, 0, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RealTimeLedger ledger;
        double real = 0, recorded = 0;
        float longestInPlay = 0;
        Play(ledger, c.steps, real, recorded, longestInPlay);
        EXPECT_LE(longestInPlay, RealTimeLedger::kMaxPlayFrame) << "no burst of game time";
        EXPECT_NEAR(recorded, real, 1e-3) << "what the frames got adds up to the real time";
        EXPECT_NEAR(ledger.Owed(), 0, 1e-3);
    }
}

TEST(RealTimeLedger, ANewGameOwesNothingOfTheOneBefore) {
    RealTimeLedger ledger;
    EXPECT_NEAR(ledger.FrameSeconds(10, 1, 1), RealTimeLedger::kMaxPlayFrame, 1e-4);
    EXPECT_GT(ledger.Owed(), 9);
    const float first = ledger.FrameSeconds(1 / 64.f, 0, 2);
    EXPECT_FLOAT_EQ(first, 1 / 64.f) << "the menu's stall is not paid in the next game";
    EXPECT_EQ(ledger.Owed(), 0);
}

TEST(RealTimeLedger, NonsenseMeasurementsCountAsNoTime) {
    RealTimeLedger ledger;
    for (const float bad : {-1.0f, NAN, -INFINITY, 0.0f}) EXPECT_EQ(ledger.FrameSeconds(bad, 1, 1), 0) << bad;
    EXPECT_EQ(ledger.FrameSeconds(INFINITY, 0, 1), 0);
    EXPECT_EQ(ledger.Owed(), 0);
}

}  // namespace
