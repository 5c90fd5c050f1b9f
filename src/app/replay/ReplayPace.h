#pragma once
// How a replay plays in the window: paused, or at 1x, 2x or 4x the recorded pace. The viewer's
// time is turned into the recorded frames now due, and the viewer's keys into commands.
#include <cstddef>
#include <vector>

#include "replay/Replay.h"

namespace rg {
struct FrameInput;
}

class ReplayPace {
public:
    // More frames than this in one step (a stall of the viewer's window) are let go, not caught up.
    static constexpr size_t kMaxFramesPerStep = 32;

    explicit ReplayPace(const rg::replay::Replay& replay);

    // The number of recorded frames due after `viewerSeconds` of the viewer's time; they follow
    // the ones played before.
    size_t Advance(float viewerSeconds);

    void TogglePause() { paused_ = !paused_; }
    bool Paused() const { return paused_; }
    // 1, 2 or 4; another value leaves the speed as it is.
    void SetSpeed(int speed);
    int Speed() const { return speed_; }

    bool Ended() const { return next_ == end_; }
    size_t FramesPlayed() const { return next_; }
    // The frames left after `recordedSeconds` more of the recorded time are let go: the pace ends
    // there (or at the last frame, when the recording ends sooner).
    void EndAfter(double recordedSeconds);
    // Back to the first frame, playing, at the speed chosen.
    void Rewind();

    // The viewer's keys of a window frame: Space pauses or resumes, 1, 2 and 4 set the speed.
    // True when the back key (Escape) asks to leave.
    bool HandleKeys(const rg::FrameInput& viewer);

private:
    std::vector<float> frameTimes_;
    size_t end_ = 0;
    double budget_ = 0;  // viewer seconds times the speed, not yet spent on frames
    size_t next_ = 0;
    int speed_ = 1;
    bool paused_ = false;
};
