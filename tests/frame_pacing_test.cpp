// The windowed loop's own pace: it sleeps to 60 frames a second whenever the swap does not wait.
#include "app/host/FramePacing.h"

#include <gtest/gtest.h>

namespace {

TEST(FramePacing, SleepsToSixtyWhenTheSwapDoesNotWait) {
    const struct {
        bool screenshot;
        int requested;
        bool swapWaits;
        int fps;
    } cases[] = {
        {false, 0, false, 60},  // offscreen driver or no vsync: the loop paces itself
        {false, 0, true, 0},    // vsync on a display paces the loop
        {false, 30, true, 30},    {false, 30, false, 30},
        {false, 144, false, 144}, {true, 0, false, 0},  // a screenshot run goes as fast as it can
        {true, 30, false, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PacedFrameRate(c.screenshot, c.requested, c.swapWaits), c.fps)
            << c.screenshot << " " << c.requested << " " << c.swapWaits;
}

}  // namespace
