#pragma once
// Window sizes: the first window fitted to the usable part of the display, a size given as
// "WxH" on the command line.
#include <optional>
#include <string_view>

namespace rg {

struct WindowSize {
    int w = 0, h = 0;
    friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

inline constexpr WindowSize kDefaultWindowSize{540, 960};
inline constexpr WindowSize kMinWindowSize{90, 160};
inline constexpr int kMaxWindowSide = 16384;

// The largest 9:16 window, no larger than `preferred`, that fits the usable display area with a
// margin for the window's frame and title bar. Unknown bounds (0 or less) give `preferred`.
WindowSize FitPortrait(int usableW, int usableH, WindowSize preferred = kDefaultWindowSize);

// "540x960" (or "540X960"): both sides between the minimum and the maximum; nothing otherwise.
std::optional<WindowSize> ParseWindowSize(std::string_view text);

bool UsableWindowSize(WindowSize size);

// Whether a window of `size`, with its frame, fits the usable display area (unknown bounds: yes).
bool FitsDisplay(WindowSize size, int usableW, int usableH);

}  // namespace rg
