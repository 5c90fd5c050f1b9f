// The 9:16 picture inside windows of every shape, and window points mapped into the reference
// space (what makes a click land on the control drawn under it).
#include <gtest/gtest.h>

#include "platform/window/Letterbox.h"

namespace {

struct LetterboxCase {
    int w, h;
    rg::PixelRect picture;
};

TEST(Letterbox, FitsTheLargestNineBySixteenPictureCentred) {
    const LetterboxCase cases[] = {
        {540, 960, {0, 0, 540, 960}},       // the default window: no bars
        {1080, 1920, {0, 0, 1080, 1920}},   // a high-DPI drawable of the same window
        {1000, 960, {230, 0, 540, 960}},    // wider: bars left and right
        {540, 1200, {0, 120, 540, 960}},    // taller: bars above and below
        {1920, 1080, {656, 0, 607, 1080}},  // landscape full screen: whole pixels, rounded down
        {1, 1, {0, 0, 1, 1}},               // a degenerate window still gets one pixel
        {0, 960, {0, 0, 0, 0}},             // a minimised window: nothing to draw
    };
    for (const LetterboxCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const rg::PixelRect p = rg::Letterbox(c.w, c.h);
        EXPECT_EQ(p, c.picture);
        EXPECT_LE(p.x + p.w, c.w);
        EXPECT_LE(p.y + p.h, c.h);
    }
}

// A band kept at the bottom of the picture (the replay's controls): the scene's picture above it is
// the largest 9:16 one that fits, centred across, resting on the band, inside the picture.
TEST(PictureAboveBand, KeepsTheBandFreeAndTheShape) {
    const struct {
        rg::PixelRect picture;
        float share;
        rg::PixelRect above;
    } cases[] = {
        {{0, 0, 540, 960}, 0, {0, 0, 540, 960}},              // no band: the picture itself
        {{0, 0, 540, 960}, 0.15625f, {42, 150, 455, 810}},    // the watch's band at the window's size
        {{0, 0, 720, 1280}, 0.15625f, {56, 200, 607, 1080}},  // at the phone's size
        {{230, 10, 540, 960}, 0.5f, {365, 490, 270, 480}},    // a letterboxed picture keeps its offset
        {{0, 0, 540, 960}, 2, {269, 959, 1, 1}},              // a share past the whole leaves a pixel
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.picture.w) + "x" + std::to_string(c.picture.h) + " " + std::to_string(c.share));
        const rg::PixelRect a = rg::PictureAboveBand(c.picture, c.share);
        EXPECT_EQ(a, c.above);
        EXPECT_GE(a.x, c.picture.x);
        EXPECT_LE(a.x + a.w, c.picture.x + c.picture.w);
        EXPECT_LE(a.y + a.h, c.picture.y + c.picture.h);
    }
}

struct PointCase {
    int w, h;          // drawable
    float x, yDown;    // a drawable pixel, counted from the top
    float refX, refY;  // in reference pixels, origin bottom-left
};

TEST(DrawableToReference, MapsPointsThroughTheLetterbox) {
    const PointCase cases[] = {
        {540, 960, 0, 0, 0, 1920},          // top-left corner of the window
        {540, 960, 270, 480, 540, 960},     // centre
        {540, 960, 540, 960, 1080, 0},      // bottom-right corner
        {1000, 960, 230, 960, 0, 0},        // bottom-left of a picture with side bars
        {1000, 960, 500, 0, 540, 1920},     // top centre of it
        {1000, 960, 100, 480, -260, 960},   // in the left bar: outside the screen
        {540, 1200, 270, 120, 540, 1920},   // top of a picture with bars above and below
        {540, 1200, 270, 1150, 540, -140},  // in the bottom bar
    };
    for (const PointCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " at " + std::to_string(c.x) + "," +
                     std::to_string(c.yDown));
        float rx = 0, ry = 0;
        rg::DrawableToReference(rg::Letterbox(c.w, c.h), c.h, c.x, c.yDown, rx, ry);
        EXPECT_NEAR(rx, c.refX, 0.01f);
        EXPECT_NEAR(ry, c.refY, 0.01f);
    }
}

}  // namespace
