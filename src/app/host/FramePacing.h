#pragma once
// How fast the windowed loop runs when nothing else holds it back.
#include <chrono>
#include <thread>

// Frames per second the loop holds itself to by sleeping; 0 leaves the pace to the swap. A
// screenshot run goes as fast as it can; a swap that does not wait for the display (offscreen,
// vsync unavailable) would spin a core, so the loop sleeps the rest of each 60th of a second.
inline int PacedFrameRate(bool screenshot, int requestedFps, bool swapWaitsForDisplay) {
    constexpr int kDefaultFps = 60;
    if (screenshot) return 0;
    if (requestedFps > 0) return requestedFps;
    return swapWaitsForDisplay ? 0 : kDefaultFps;
}

// Holds the loop to `fps` frames per second (0: the display's vsync does).
class Pacer {
public:
    using Clock = std::chrono::steady_clock;
    explicit Pacer(int fps) : period_(fps > 0 ? std::chrono::nanoseconds(1'000'000'000LL / fps) : Clock::duration{}) {}
    void Wait() {
        if (period_ == Clock::duration{}) return;
        const Clock::time_point now = Clock::now();
        if (next_ < now - period_) next_ = now;  // fell behind: do not rush to catch up
        next_ += period_;
        if (next_ > now) std::this_thread::sleep_until(next_);
    }

private:
    Clock::duration period_;
    Clock::time_point next_ = Clock::now();
};
