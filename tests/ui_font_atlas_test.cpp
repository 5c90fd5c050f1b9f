// The font atlas is an image in memory (no GL context here): a glyph's bitmap lands where its
// coordinates say, and the rows reported as changed are exactly what the renderer must send to
// its texture, the whole image once the atlas was cleared for want of room.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include <SDL_ttf.h>

#include "platform/ui/FontAtlas.h"

namespace {

// A failure is reported with EXPECT, as gtest's ASSERT macros cannot be used in a function that
// returns a value. The result may then be null, so callers assert on it before use.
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
    // The glyph's coordinates are fractions of the atlas size. They are rounded, not cut off,
    // because a product just below a whole texel would otherwise give the texel before it.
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
    // The range is half open, from first up to but without end. A new atlas reports rows 0 to 4,
    // which must be sent before any glyph is drawn.
    atlas->TakeChangedRows(first, end);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(end, 4) << "the white block the shapes sample";
    EXPECT_EQ(atlas->Pixels()[0], 255);

    const rg::AtlasGlyph& w = atlas->Glyph(true, 40, U'W');
    ASSERT_TRUE(w.visible);
    EXPECT_GT(w.width, 20);
    EXPECT_GT(w.height, 20);
    EXPECT_GT(InkOf(*atlas, w), w.width * w.height / 4);
    // The earlier call took the white block's rows off the report, so only the rows of the new
    // glyph are left. Whoever calls this must send what it gets, as the same rows are not reported
    // twice.
    atlas->TakeChangedRows(first, end);
    EXPECT_EQ(first, static_cast<int>(std::lround(w.v0 * 512)));
    EXPECT_EQ(end, static_cast<int>(std::lround(w.v1 * 512)));

    // Asked again: the same place, nothing new to send.
    const int rasterised = atlas->Rasterised();
    const rg::AtlasGlyph& again = atlas->Glyph(true, 40, U'W');
    EXPECT_EQ(again.u0, w.u0);
    // Equal coordinates alone would not show that the bitmap was kept; the unchanged count shows
    // that it was not drawn again.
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
    // The loop stops once a glyph no longer fits and the atlas clears itself, which changes the
    // generation. By then c has already moved on, so the glyph that caused it is c - 1. The limit
    // of 200 characters ends the loop if the atlas never clears, and the next assertion then
    // fails.
    for (; atlas->Generation() == generation && c < U'A' + 200; ++c) atlas->Glyph(false, 60, c);
    ASSERT_NE(atlas->Generation(), generation) << "128 x 128 texels hold a few large glyphs only";
    // Clearing moves or removes what was drawn before, so the report covers all 128 rows and not
    // just those of the last glyph.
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

// --- Fonts that arrive later ----------------------------------------------------------------------

namespace {

constexpr char32_t kArmenianAyb = 0x0531;  // not in the cut-down fonts; in the whole ones

// Faces with the small test fonts and no fallback yet. The result may be null after a reported
// failure, so it is asserted on before use.
std::unique_ptr<rg::FontFaces> CutDownFaces() {
    std::string error;
    auto faces = rg::FontFaces::Create(ROLLGUARD_TEST_FONTS_DIR "/DejaVuSans.ttf",
                                       ROLLGUARD_TEST_FONTS_DIR "/DejaVuSans-Bold.ttf", error);
    EXPECT_TRUE(faces) << error;
    return faces;
}

bool AddWholeFonts(rg::FontFaces& faces) {
    return faces.AddFallback(rg::FontFaces::DefaultRegularFile(), rg::FontFaces::DefaultBoldFile());
}

}  // namespace

TEST(FontFaces, WhatTheFirstFontsLackIsMeasuredAndDrawnFromTheFallbackOnceItIsThere) {
    auto faces = CutDownFaces();
    ASSERT_TRUE(faces);
    std::string error;
    auto whole = rg::FontFaces::Create(rg::FontFaces::DefaultRegularFile(), rg::FontFaces::DefaultBoldFile(), error);
    ASSERT_TRUE(whole) << error;

    for (const bool bold : {false, true}) {
        // Without a fallback the character is replaced by U+FFFD, and it must be measured as that
        // too, or the layout would not match what is drawn.
        const rg::FontFaces::Drawn before = faces->DrawnBy(bold, 30, kArmenianAyb);
        EXPECT_TRUE(before.missing);
        EXPECT_EQ(before.codePoint, 0xFFFDu);
        EXPECT_EQ(faces->Advance(bold, 30, kArmenianAyb), faces->Advance(bold, 30, 0xFFFD));
    }
    // One file that cannot be opened makes the whole call fail, even with a good bold file. The
    // failed attempt must not use up the fallback, which is added below.
    EXPECT_FALSE(faces->AddFallback("/nonexistent/a.ttf", rg::FontFaces::DefaultBoldFile()));
    const uint64_t version = faces->Version();
    const rg::FontFaces::Drawn latin = faces->DrawnBy(false, 30, U'A');

    ASSERT_TRUE(AddWholeFonts(*faces));
    EXPECT_NE(faces->Version(), version) << "text laid out before must be laid out again";
    EXPECT_FALSE(AddWholeFonts(*faces)) << "taken once";
    for (const bool bold : {false, true}) {
        const rg::FontFaces::Drawn after = faces->DrawnBy(bold, 30, kArmenianAyb);
        EXPECT_FALSE(after.missing);
        EXPECT_EQ(after.codePoint, kArmenianAyb);
        EXPECT_EQ(faces->Advance(bold, 30, kArmenianAyb), whole->Advance(bold, 30, kArmenianAyb));
    }
    // The real glyph and the replacement differ in width, so the comparison with the whole fonts
    // above could not pass with the replacement still in use.
    EXPECT_NE(faces->Advance(false, 30, kArmenianAyb), faces->Advance(false, 30, 0xFFFD));
    // What the first fonts have they still draw; pairs across the two faces are not kerned.
    EXPECT_EQ(faces->DrawnBy(false, 30, U'A').file, latin.file);
    EXPECT_EQ(faces->Kerning(false, 30, U'A', kArmenianAyb), 0.0f);
    // Compared with fresh faces that have no fallback: adding one must not change the kerning of a
    // pair that the first fonts have.
    EXPECT_EQ(faces->Kerning(false, 30, U'A', U'V'), CutDownFaces()->Kerning(false, 30, U'A', U'V'));
    EXPECT_TRUE(faces->DrawnBy(false, 30, 0x6771).missing) << "a CJK character is in neither";
}

// The faces measure with FreeType what SDL_ttf, which draws the window's glyphs, measures: every
// code point of both fonts at sizes from the smallest to the largest, the faces' vertical metrics,
// what a missing code point measures as, and the kerning of every pair of printable ASCII and of a
// sample of Latin-1 and Latin Extended-A.
TEST(FontFaces, MeasureEveryGlyphAndPairAsSdlTtfDoes) {
    ASSERT_TRUE(TTF_WasInit() || TTF_Init() == 0) << TTF_GetError();
    std::string error;
    auto faces = rg::FontFaces::Create(rg::FontFaces::DefaultRegularFile(), rg::FontFaces::DefaultBoldFile(), error);
    ASSERT_TRUE(faces) << error;
    // 95 printable ASCII characters and 15 others make 110, so each size and weight checks 12100
    // pairs. The last two are no letters: the replacement character and U+FEFF, the byte order
    // mark.
    std::u32string pairSample;
    for (char32_t cp = 0x20; cp < 0x7F; ++cp) pairSample += cp;
    pairSample += U"\u00C0\u00C9\u00D6\u00E0\u00E7\u00E9\u00F1\u00FC\u0107\u0141\u0153\u0161\u017D\uFFFD\uFEFF";
    for (const bool bold : {false, true}) {
        const std::string file = bold ? rg::FontFaces::DefaultBoldFile() : rg::FontFaces::DefaultRegularFile();
        for (const int size : {1, 9, 16, 27, 48, 133, 512}) {
            SCOPED_TRACE((bold ? "bold " : "regular ") + std::to_string(size) + " px");
            TTF_Font* ttf = TTF_OpenFont(file.c_str(), size);
            ASSERT_TRUE(ttf) << TTF_GetError();
            const rg::FontMetrics m = faces->Metrics(bold, size);
            EXPECT_EQ(m.ascent, static_cast<float>(TTF_FontAscent(ttf)));
            // SDL_ttf gives the descent as a negative number, below the baseline, while the faces
            // keep it positive.
            EXPECT_EQ(m.descent, static_cast<float>(-TTF_FontDescent(ttf)));
            EXPECT_EQ(m.lineSkip, static_cast<float>(TTF_FontLineSkip(ttf)));
            // What stands in for a missing character: U+FFFD if the font has it, otherwise a
            // question mark. The faces must measure a missing character as this one.
            const char32_t substitute = TTF_GlyphIsProvided32(ttf, 0xFFFD) ? 0xFFFD : U'?';
            int measured = 0, differing = 0;
            for (char32_t cp = 0; cp <= 0x1FFFF; ++cp) {
                const bool provided = TTF_GlyphIsProvided32(ttf, cp);
                // The loop runs over 131072 code points, of which the fonts lack many. Taking each
                // missing one whose number divides by 97 leaves at most 1352 of them, so the count
                // of over 5000 checked below cannot be reached without real glyphs.
                if (!provided && cp % 97 != 0) continue;  // of the missing ones, a sample
                int minx, maxx, miny, maxy, advance = 0;
                TTF_GlyphMetrics32(ttf, provided ? cp : substitute, &minx, &maxx, &miny, &maxy, &advance);
                ++measured;
                // Two things must agree: the advance, and whether the character counts as missing.
                // The second is a mismatch when both flags are equal, as missing is the opposite
                // of provided.
                if (faces->Advance(bold, size, cp) != static_cast<float>(advance) ||
                    faces->DrawnBy(bold, size, cp).missing == provided)
                    ADD_FAILURE() << "U+" << std::hex << static_cast<uint32_t>(cp) << std::dec << ": SDL_ttf "
                                  << advance << (provided ? "" : " (missing)") << ", faces "
                                  << faces->Advance(bold, size, cp) << " (" << ++differing << ")";
                // The count goes up inside the failure message above, so it changes only on a
                // mismatch. The sixth one ends this size, which keeps a broken font from flooding
                // the log.
                if (differing > 5) break;
            }
            EXPECT_GT(measured, 5000);
            for (const char32_t left : pairSample)
                for (const char32_t right : pairSample)
                    ASSERT_EQ(faces->Kerning(bold, size, left, right),
                              static_cast<float>(TTF_GetFontKerningSizeGlyphs32(ttf, left, right)))
                        << "U+" << std::hex << static_cast<uint32_t>(left) << " U+" << static_cast<uint32_t>(right);
            TTF_CloseFont(ttf);
        }
    }
}

TEST(FontAtlas, AGlyphDrawnAsMissingIsRasterisedAgainOnceTheFallbackIsThere) {
    std::string error;
    auto atlas = rg::FontAtlas::Create(ROLLGUARD_TEST_FONTS_DIR "/DejaVuSans.ttf",
                                       ROLLGUARD_TEST_FONTS_DIR "/DejaVuSans-Bold.ttf", error, 512);
    ASSERT_TRUE(atlas) << error;
    // This glyph, the next one and latin are copies, not references, so they keep the values from
    // before the fallback when they are compared after it.
    const rg::AtlasGlyph replacement = atlas->Glyph(false, 40, 0xFFFD);
    const rg::AtlasGlyph before = atlas->Glyph(false, 40, kArmenianAyb);
    EXPECT_TRUE(before.missing);
    EXPECT_EQ(before.width, replacement.width);
    const uint64_t version = atlas->Version();
    const rg::AtlasGlyph latin = atlas->Glyph(false, 40, U'A');

    ASSERT_TRUE(atlas->AddFallback(rg::FontFaces::DefaultRegularFile(), rg::FontFaces::DefaultBoldFile()));
    EXPECT_NE(atlas->Version(), version);
    // Read after the fallback is added, so the count covers only what is drawn from here on. The
    // Armenian letter adds one, and asking for the A again adds none, because its first drawing is
    // still valid.
    const int rasterised = atlas->Rasterised();
    const rg::AtlasGlyph& after = atlas->Glyph(false, 40, kArmenianAyb);
    EXPECT_FALSE(after.missing);
    EXPECT_EQ(atlas->Rasterised(), rasterised + 1);
    ASSERT_TRUE(after.visible);
    EXPECT_NE(after.width, replacement.width);
    EXPECT_GT(InkOf(*atlas, after), 0);
    EXPECT_EQ(atlas->Glyph(false, 40, U'A').u0, latin.u0) << "glyphs the first fonts have stay where they are";
    EXPECT_EQ(atlas->Rasterised(), rasterised + 1);
}
