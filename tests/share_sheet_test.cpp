/*
 * Checks two share sheets: one that records requests and can be told to fail, and one that also
 * puts the body on the SDL clipboard. The clipboard sheet needs SDL video running, and throws
 * otherwise without recording the request. Once installed in ShareSheet's device slot, it empties
 * the slot again when it is destroyed.
 */
#include "platform/device/Share.h"

#include <SDL2/SDL.h>

#include <stdexcept>

#include <gtest/gtest.h>

namespace {

TEST(HeadlessShareSheetTest, RecordsRequestsAndReportsConfiguredFailures) {
    rg::HeadlessShareSheet sheet;
    sheet.ShareText("Comparteix", "Rollguard", "He aguantat 01:23.4");
    sheet.SetFailure("no activity");
    try {
        sheet.ShareText("t", "s", "b");
        ADD_FAILURE() << "no failure reported";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "no activity");
    }
    sheet.SetFailure("");
    sheet.ShareText("", "", "");
    // Two of the three calls are listed: the one that failed leaves no request.
    EXPECT_EQ(sheet.Requests(),
              (std::vector<rg::ShareRequest>{{"Comparteix", "Rollguard", "He aguantat 01:23.4"}, {"", "", ""}}));
}

TEST(ClipboardShareSheetTest, BodyGoesToTheClipboardOnlyWithVideoRunning) {
    rg::ClipboardShareSheet sheet;
    rg::ShareSheet::SetDevice(&sheet);
    // Only a video system started here is shut down at the end; one already running is left alone.
    const bool videoWasUp = SDL_GetCurrentVideoDriver() != nullptr;
    if (!videoWasUp) {
        EXPECT_THROW(sheet.ShareText("t", "s", "body"), std::runtime_error);
        EXPECT_TRUE(sheet.Requests().empty());
        if (SDL_VideoInit("offscreen") != 0) GTEST_SKIP() << "SDL offscreen video unavailable: " << SDL_GetError();
    }
    sheet.ShareText("Comparteix", "Rollguard", "Temps: 02:00.0 ✓");
    char* clip = SDL_GetClipboardText();
    EXPECT_STREQ(clip, "Temps: 02:00.0 ✓");
    // SDL_GetClipboardText hands over allocated memory, which SDL_free must release.
    SDL_free(clip);
    EXPECT_EQ(sheet.Requests(), (std::vector<rg::ShareRequest>{{"Comparteix", "Rollguard", "Temps: 02:00.0 ✓"}}));
    if (!videoWasUp) SDL_VideoQuit();
}

TEST(ClipboardShareSheetTest, DestroyedSheetLeavesTheDeviceSlot) {
    {
        rg::ClipboardShareSheet sheet;
        rg::ShareSheet::SetDevice(&sheet);
        EXPECT_EQ(rg::ShareSheet::Device(), &sheet);
    }
    EXPECT_EQ(rg::ShareSheet::Device(), nullptr);
}

}  // namespace
