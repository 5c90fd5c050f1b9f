// The first window's size: fitted to the display, given as WxH, remembered in the prefs.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "app/host/WindowPrefs.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/window/WindowSize.h"

namespace {

using rg::WindowSize;

// Each expected size is a whole multiple of 9 by 16: 378x672 is 42 times it, 297x528 is 33 times.
// An exact ratio can therefore be demanded even after rounding down to fit. Zero or negative
// bounds give the default size, not the minimum.
TEST(WindowSizeTest, FitPortraitKeepsNineBySixteenInsideTheUsableArea) {
    const struct {
        int usableW, usableH;
        WindowSize expected;
    } cases[] = {
        {1366, 740, {378, 672}},                            // a common laptop under a panel
        {1920, 1050, {540, 960}},                           // room enough: the default size
        {3840, 2100, {540, 960}},                           // never larger than the default
        {800, 600, {297, 528}},   {300, 1900, {279, 496}},  // a narrow display: the width decides
        {50, 50, {90, 160}},                                // never below the minimum
        {0, 0, {540, 960}},                                 // unknown bounds
        {-1, 768, {540, 960}},
    };
    for (const auto& c : cases) {
        const WindowSize got = rg::FitPortrait(c.usableW, c.usableH);
        EXPECT_EQ(got, c.expected) << c.usableW << "x" << c.usableH << " gave " << got.w << "x" << got.h;
        // Cross-multiplied to stay in integers: 378 * 16 and 672 * 9 are both 6048.
        EXPECT_EQ(got.w * 16, got.h * 9) << c.usableW << "x" << c.usableH;
        // The minimum wins over the display, so 50x50 yields a 90x160 window that cannot fit. Such
        // tiny or unknown areas are left out of this check.
        if (c.usableW > 200 && c.usableH > 200) {
            EXPECT_TRUE(rg::FitsDisplay(got, c.usableW, c.usableH)) << c.usableW << "x" << c.usableH;
        }
    }
}

// The limits hold for each side separately: 89x160 fails on width alone, 540x16385 on height
// alone. The shape is free, as 16384x16384 shows. The whole text must be consumed, so a second
// "x", spaces, a sign or an exponent reject it, and a number too big for 32 bits must be refused,
// not wrapped.
TEST(WindowSizeTest, ParseAcceptsOnlyWidthByHeightInRange) {
    const struct {
        std::string text;
        std::optional<WindowSize> expected;
    } cases[] = {
        {"540x960", WindowSize{540, 960}},
        {"1080X1920", WindowSize{1080, 1920}},
        {"90x160", WindowSize{90, 160}},
        {"16384x16384", WindowSize{16384, 16384}},
        {"89x160", std::nullopt},
        {"540x16385", std::nullopt},
        {"540", std::nullopt},
        {"x960", std::nullopt},
        {"540x", std::nullopt},
        {"-540x960", std::nullopt},
        {"540x960x2", std::nullopt},
        {"540 x 960", std::nullopt},
        {"5e2x960", std::nullopt},
        {"", std::nullopt},
        {"99999999999x960", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(rg::ParseWindowSize(c.text), c.expected) << c.text;
}

TEST(WindowPrefsTest, CommandLineThenRememberedThenFittedToTheDisplay) {
    // Same area as the laptop case of the fitting test, so 378x672 below means the choice fell
    // back to fitting.
    const WindowSize laptop{1366, 740};
    struct Case {
        const char* what;
        bool rememberSize, rememberFull;
        WindowSize remembered;
        bool sizeGiven, fullGiven;
        WindowState expected;
    };
    // A remembered size is dropped for two different reasons: 1080x1920 is taller than the 740
    // available, while 20x20 would fit but is under the 90x160 minimum. In "given size wins",
    // 400x700 would have been usable, and the given size also cancels the remembered full screen.
    const Case cases[] = {
        {"nothing: fitted", false, false, {}, false, false, {{378, 672}, false}},
        {"remembered size", true, false, {360, 640}, false, false, {{360, 640}, false}},
        {"remembered full screen", true, true, {360, 640}, false, false, {{360, 640}, true}},
        {"remembered, too large now", true, false, {1080, 1920}, false, false, {{378, 672}, false}},
        {"remembered out of range", true, false, {20, 20}, false, false, {{378, 672}, false}},
        {"given size wins", true, true, {400, 700}, true, false, {{300, 500}, false}},
        {"given full screen", false, false, {}, false, true, {{378, 672}, true}},
    };
    for (const Case& c : cases) {
        rg::PrefsStore prefs;
        // Without this call the store stays empty, so `rememberFull` counts only together with
        // `rememberSize`.
        if (c.rememberSize) WindowPrefs::Remember(prefs, {c.remembered, c.rememberFull});
        AppOptions options;
        if (c.sizeGiven) {
            // 300x500 is not 9 by 16, which shows that a given size is taken as it is, without
            // fitting.
            options.width = 300;
            options.height = 500;
            options.windowSizeGiven = true;
        }
        options.fullscreen = c.fullGiven;
        const WindowState got = WindowPrefs::Choose(options, prefs, laptop);
        EXPECT_EQ(got, c.expected) << c.what << ": " << got.size.w << "x" << got.size.h << " " << got.fullscreen;
    }
}

TEST(WindowPrefsTest, RememberWritesNewKeysOnlyWhenChangedAndLeavesTheOthersAlone) {
    rg::PrefsStore prefs;
    prefs.SetInt("NoEsLaPrimeraPartida", 1);
    prefs.SetString("NomUsuari", "Anna");
    // Counted from here because the two unrelated keys above go through the same store.
    const size_t before = prefs.Writes().size();
    WindowPrefs::Remember(prefs, {{400, 700}, false});
    // All three keys are written, the full-screen one too although it is false: a key not yet
    // stored counts as changed.
    EXPECT_EQ(prefs.Writes().size(), before + 3);
    WindowPrefs::Remember(prefs, {{400, 700}, false});
    EXPECT_EQ(prefs.Writes().size(), before + 3);  // nothing changed, nothing written
    WindowPrefs::Remember(prefs, {{400, 700}, true});
    // Only the full-screen flag differs, so one write is added and the size keys are not
    // rewritten.
    EXPECT_EQ(prefs.Writes().size(), before + 4);
    // Comparing the whole dump also catches a stray extra key, and pins full screen as the integer
    // 1, not a JSON boolean.
    EXPECT_EQ(prefs.Dump(), (nlohmann::json{{"NoEsLaPrimeraPartida", 1},
                                            {"NomUsuari", "Anna"},
                                            {"WindowWidth", 400},
                                            {"WindowHeight", 700},
                                            {"WindowFullscreen", 1}}));
    EXPECT_EQ(WindowPrefs::RememberedSize(prefs), (WindowSize{400, 700}));
    EXPECT_TRUE(WindowPrefs::RememberedFullscreen(prefs));
}

}  // namespace
