// The browser build's headless driver, run by node, plays exactly the native game: the same
// dumps, byte for byte, for every determinism script and seed in both modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "DeterminismRuns.h"

namespace {

// Where two outputs first differ, with a little of each around it.
[[maybe_unused]] std::string FirstDifference(const std::string& a, const std::string& b) {
    const size_t at = std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin();
    const size_t line = std::count(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(at), '\n') + 1;
    const size_t from = at > 60 ? at - 60 : 0;
    return "dump line " + std::to_string(line) + "\n native: ..." + a.substr(from, 160) + "\n node:   ..." +
           b.substr(from, 160);
}

TEST(WebNodeDriver, DumpsAreByteIdenticalToTheNativeDriver) {
#ifndef ROLLGUARD_WEB_BUILD_DIR
    GTEST_SKIP() << "no browser build configured (ROLLGUARD_WEB_BUILD_DIR; scripts/test sets it)";
#else
    const std::filesystem::path build = ROLLGUARD_WEB_BUILD_DIR;
    ASSERT_TRUE(std::filesystem::exists(build / "rollguard.js"))
        << "the node driver is missing: run scripts/web --build-only (build folder " << build << ")";
    const std::string node =
        "ROLLGUARD_WEB_BUILD='" + build.string() + "' " ROLLGUARD_SOURCE_DIR "/scripts/rollguard-node";
    const DeterminismFolder folder("rollguard-node-det");
    for (const DeterminismRun& run : DeterminismRuns({1, 77, 2026})) {
        const std::string native = folder.Play(ROLLGUARD_BIN, run);
        const std::string web = folder.Play(node, run);
        ASSERT_EQ(std::count(native.begin(), native.end(), '\n'), run.dumps) << Describe(run);
        EXPECT_TRUE(web == native) << Describe(run) << ": " << FirstDifference(native, web);
    }
#endif
}

}  // namespace
