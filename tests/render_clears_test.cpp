// Pixels that the scene paints whole and the clears behind it (no GL needed): the quad a ground
// covers on the picture, and the plan that clears the layer behind the scene with the fewest
// pixels while everything the scene leaves showing keeps its colour.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include <glm/vec4.hpp>

#include "platform/render/SceneRenderer.h"
#include "platform/ui/UiRenderer.h"

namespace {

// A quad's corners in clip space from picture pixels of a 100 x 100 viewport at (0, 0), w = 2.
std::array<glm::vec4, 4> Quad(std::array<glm::vec2, 4> pixels, float ndcZ = 0.5f) {
    std::array<glm::vec4, 4> clip;
    for (size_t i = 0; i < 4; ++i) clip[i] = glm::vec4(pixels[i].x / 50 - 1, pixels[i].y / 50 - 1, ndcZ, 1) * 2.0f;
    return clip;
}

TEST(CoveredPixels, OnlyAQuadSquareToThePictureInsideTheViewGivesThePixelsItFillsWhole) {
    const rg::PixelRect viewport{0, 0, 100, 100};
    const struct {
        const char* what;
        std::array<glm::vec4, 4> clip;
        rg::PixelRect covered;
    } cases[] = {
        // Clockwise on the picture (y up): the drawn face.
        {"on pixel edges", Quad({{{10, 20}, {10, 60}, {30, 60}, {30, 20}}}), {10, 20, 20, 40}},
        {"between pixel edges",
         Quad({{{10.3f, 20.5f}, {10.3f, 59.5f}, {29.7f, 59.5f}, {29.7f, 20.5f}}}),
         {10, 21, 20, 38}},  // a centre on an edge is left out
        {"from another corner", Quad({{{30, 60}, {30, 20}, {10, 20}, {10, 60}}}), {10, 20, 20, 40}},
        {"turned away", Quad({{{10, 20}, {30, 20}, {30, 60}, {10, 60}}}), {}},
        {"turned about the view", Quad({{{50, 10}, {10, 50}, {50, 90}, {90, 50}}}), {}},
        {"partly outside", Quad({{{-10, 20}, {-10, 60}, {30, 60}, {30, 20}}}), {}},
        {"at the far plane", Quad({{{10, 20}, {10, 60}, {30, 60}, {30, 20}}}, 1.0f), {}},
        {"behind the near plane", Quad({{{10, 20}, {10, 60}, {30, 60}, {30, 20}}}, -1.5f), {}},
        {"one column of centres", Quad({{{10.2f, 20}, {10.2f, 60}, {10.9f, 60}, {10.9f, 20}}}), {10, 20, 1, 40}},
        {"no centre inside", Quad({{{10.6f, 20}, {10.6f, 60}, {10.9f, 60}, {10.9f, 20}}}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rg::CoveredPixels(c.clip, viewport), c.covered);
    }
    // In a viewport elsewhere in the drawable, the pixels move with it.
    EXPECT_EQ(rg::CoveredPixels(cases[0].clip, {200, 300, 100, 100}), (rg::PixelRect{210, 320, 20, 40}));
}

// A picture of colour indices after clearing to `first` and then each rectangle in order.
struct Canvas {
    int w, h;
    std::vector<rg::Color> pixels;
    Canvas(int width, int height, const rg::Color& first, const std::vector<rg::UiClearRect>& rects)
        : w(width), h(height), pixels(static_cast<size_t>(width * height), first) {
        for (const rg::UiClearRect& r : rects)
            for (int y = r.y; y < r.y + r.h; ++y)
                for (int x = r.x; x < r.x + r.w; ++x) pixels[static_cast<size_t>(y * w + x)] = r.color;
    }
};

int Cleared(const rg::UiClearPlan& plan) {
    int area = 0;
    for (const rg::UiClearRect& r : plan.rects) area += r.w * r.h;
    return area;
}

TEST(PlanClears, KeepsEveryPixelOutsideTheHiddenPartAndClearsTheLeast) {
    const rg::Color sky{0.3f, 0.5f, 0.7f, 1}, band{0.2f, 0.4f, 0.5f, 1}, bar{1, 1, 0, 1};
    const rg::PixelRect picture{0, 0, 60, 100};
    // Two bands at the top and bottom, a bar inside the top one; the scene's ground in between.
    const std::vector<rg::UiClearRect> hud{{0, 80, 60, 20, band}, {0, 0, 60, 20, band}, {5, 85, 10, 4, bar}};
    const struct {
        const char* what;
        std::vector<rg::UiClearRect> painted;
        rg::PixelRect hidden;
        rg::Color first;
        int cleared;
    } cases[] = {
        {"nothing hidden", hud, {}, sky, 60 * 20 * 2 + 10 * 4},
        // The sky shows in the two rows of 3 between the bands and the ground only.
        {"the ground between the bands", hud, {0, 23, 60, 54}, band, 60 * 3 * 2 + 10 * 4},
        {"the ground over the bands' inner parts", hud, {0, 10, 60, 80}, band, 0},
        // The sky shows more than the bands do: it stays the first clear.
        {"the ground over a band", hud, {0, 85, 60, 15}, sky, 60 * 20 + 60 * 5},
        {"everything", hud, {0, 0, 60, 100}, sky, 0},
        {"no rectangles", {}, {0, 23, 60, 54}, sky, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const rg::UiClearPlan plan = rg::PlanClears(picture, sky, c.painted, c.hidden);
        EXPECT_EQ(plan.first, c.first);
        EXPECT_EQ(Cleared(plan), c.cleared);
        const Canvas want(picture.w, picture.h, sky, c.painted), got(picture.w, picture.h, plan.first, plan.rects);
        int wrong = 0;
        for (int y = 0; y < picture.h; ++y)
            for (int x = 0; x < picture.w; ++x) {
                const bool hidden =
                    x >= c.hidden.x && x < c.hidden.x + c.hidden.w && y >= c.hidden.y && y < c.hidden.y + c.hidden.h;
                const size_t i = static_cast<size_t>(y * picture.w + x);
                if (!hidden && !(got.pixels[i] == want.pixels[i])) ++wrong;
            }
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
