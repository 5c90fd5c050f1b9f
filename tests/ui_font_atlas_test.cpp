// The font atlas is an image in memory (no GL context here): a glyph's bitmap lands where its
// coordinates say, and the rows reported as changed are exactly what the renderer must send to
// its texture, the whole image once the atlas was cleared for want of room.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "platform/ui/FontAtlas.h"

namespace {

std::unique_ptr<rg::FontAtlas> MakeAtlas(int size) {
    std::string error;
    auto atlas =
        rg::FontAtlas::Create(rg::FontAtlas::DefaultRegularFile(), rg::FontAtlas::DefaultBoldFile(), error, size);
    EXPECT_TRUE(atlas) << error;
    return atlas;
}

// Texels with ink inside the glyph's rectangle of the atlas.
int InkOf(const rg::FontAtlas& atlas, const rg::AtlasGlyph& g) {
    const int size = atlas.Size();
    const int x0 = static_cast<int>(std::lround(g.u0 * static_cast<float>(size)));
    const int y0 = static_cast<int>(std::lround(g.v0 * static_cast<float>(size)));
    int ink = 0;
    for (int y = y0; y < y0 + g.height; ++y)
        for (int x = x0; x < x0 + g.width; ++x) ink += atlas.Pixels()[y * size + x] > 0 ? 1 : 0;
    return ink;
}

TEST(FontAtlas, AGlyphsBitmapIsWhereItsCoordinatesSayAndItsRowsAreReportedOnce) {
    auto atlas = MakeAtlas(512);
    ASSERT_TRUE(atlas);
    int first = -1, end = -1;
    atlas->TakeChangedRows(first, end);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(end, 4) << "the white block the shapes sample";
    EXPECT_EQ(atlas->Pixels()[0], 255);

    const rg::AtlasGlyph& w = atlas->Glyph(true, 40, U'W');
    ASSERT_TRUE(w.visible);
    EXPECT_GT(w.width, 20);
    EXPECT_GT(w.height, 20);
    EXPECT_GT(InkOf(*atlas, w), w.width * w.height / 4);
    atlas->TakeChangedRows(first, end);
    EXPECT_EQ(first, static_cast<int>(std::lround(w.v0 * 512)));
    EXPECT_EQ(end, static_cast<int>(std::lround(w.v1 * 512)));

    // Asked again: the same place, nothing new to send.
    const int rasterised = atlas->Rasterised();
    const rg::AtlasGlyph& again = atlas->Glyph(true, 40, U'W');
    EXPECT_EQ(again.u0, w.u0);
    EXPECT_EQ(atlas->Rasterised(), rasterised);
    atlas->TakeChangedRows(first, end);
    EXPECT_EQ(first, end);

    EXPECT_FALSE(atlas->Glyph(false, 40, U' ').visible) << "a space has no ink";
}

TEST(FontAtlas, AFullAtlasStartsAfreshAndTheWholeImageIsToBeSentAgain) {
    auto atlas = MakeAtlas(128);
    ASSERT_TRUE(atlas);
    int first = 0, end = 0;
    atlas->TakeChangedRows(first, end);
    const uint64_t generation = atlas->Generation();
    char32_t c = U'A';
    for (; atlas->Generation() == generation && c < U'A' + 200; ++c) atlas->Glyph(false, 60, c);
    ASSERT_NE(atlas->Generation(), generation) << "128 x 128 texels hold a few large glyphs only";
    atlas->TakeChangedRows(first, end);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(end, 128);
    // The glyph that did not fit is in the fresh atlas, with its ink.
    const rg::AtlasGlyph& last = atlas->Glyph(false, 60, c - 1);
    ASSERT_TRUE(last.visible);
    EXPECT_GT(InkOf(*atlas, last), 0);
    EXPECT_EQ(atlas->Pixels()[0], 255) << "the white block is kept";
}

}  // namespace
