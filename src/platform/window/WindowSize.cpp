/*
 * Chooses, checks and parses window sizes with plain integer arithmetic. FitPortrait and
 * FitsDisplay subtract the same margins from the usable area and treat an area of zero or less as
 * unknown.
 */
#include "platform/window/WindowSize.h"

#include <algorithm>
#include <charconv>

namespace rg {
namespace {

// Room left around the window for its frame, title bar and a little air.
constexpr int kFrameMarginW = 16, kFrameMarginH = 64;

}  // namespace

WindowSize FitPortrait(int usableW, int usableH, WindowSize preferred) {
    if (usableW <= 0 || usableH <= 0) return preferred;
    const int roomW = std::max(usableW - kFrameMarginW, kMinWindowSize.w);
    const int roomH = std::max(usableH - kFrameMarginH, kMinWindowSize.h);
    // The lowest of three heights wins: a preferred 540 x 960 on a usable 1366 x 750 leaves 686 of
    // height, cut to 672 and so 378 x 672, provided the minimum is smaller.
    int h = std::min({preferred.h, roomH, roomW * 16 / 9});
    h = std::max(h - h % 16, kMinWindowSize.h);  // whole 9:16 steps
    return {h * 9 / 16, h};
}

bool FitsDisplay(WindowSize size, int usableW, int usableH) {
    if (usableW <= 0 || usableH <= 0) return true;
    return size.w <= usableW - kFrameMarginW && size.h <= usableH - kFrameMarginH;
}

bool UsableWindowSize(WindowSize size) {
    return size.w >= kMinWindowSize.w && size.h >= kMinWindowSize.h && size.w <= kMaxWindowSide &&
           size.h <= kMaxWindowSide;
}

std::optional<WindowSize> ParseWindowSize(std::string_view text) {
    const size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos) return std::nullopt;
    auto number = [](std::string_view digits, int& out) {
        const char* end = digits.data() + digits.size();
        const auto [ptr, ec] = std::from_chars(digits.data(), end, out);
        // The digits must fill the whole part, so "540x960x2" and "540x 960" fail.
        return !digits.empty() && ec == std::errc{} && ptr == end;
    };
    WindowSize size;
    if (!number(text.substr(0, x), size.w) || !number(text.substr(x + 1), size.h)) return std::nullopt;
    if (!UsableWindowSize(size)) return std::nullopt;
    return size;
}

}  // namespace rg
