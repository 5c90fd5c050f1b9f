#pragma once
// How fast the windowed loop runs when nothing else holds it back.

// Frames per second the loop holds itself to by sleeping; 0 leaves the pace to the swap. A
// screenshot run goes as fast as it can; a swap that does not wait for the display (offscreen,
// vsync unavailable) would spin a core, so the loop sleeps the rest of each 60th of a second.
inline int PacedFrameRate(bool screenshot, int requestedFps, bool swapWaitsForDisplay) {
    constexpr int kDefaultFps = 60;
    if (screenshot) return 0;
    if (requestedFps > 0) return requestedFps;
    return swapWaitsForDisplay ? 0 : kDefaultFps;
}
