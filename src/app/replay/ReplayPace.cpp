/*
 * Turns the viewer's time into a number of recorded frames to play. The constructor keeps a
 * clamped length for each recorded frame; Advance adds time multiplied by the speed to a budget
 * and spends it on frames in order. EndAfter brings the end nearer, and Rewind puts back the
 * start, the full end and an empty budget.
 */
#include "app/replay/ReplayPace.h"

#include <algorithm>
#include <cmath>

#include "app/host/RealTimeLedger.h"
#include "platform/input/FrameInput.h"

ReplayPace::ReplayPace(const rg::replay::Replay& replay) {
    frameTimes_.reserve(replay.frames.size());
    for (const rg::replay::Frame& f : replay.frames) {
        // A frozen frame that paid real time owed (after a stall) shows a still game: it is shown
        // no longer than a frame in play may last.
        const float dt = std::isfinite(f.dt) ? std::clamp(f.dt, 0.0f, RealTimeLedger::kMaxPlayFrame) : 0.0f;
        frameTimes_.push_back(dt);
    }
    end_ = frameTimes_.size();
}

size_t ReplayPace::Advance(float viewerSeconds) {
    if (paused_ || Ended()) return 0;
    // At 4x, a viewer step of 0.016 s adds 0.064 s: three frames of 0.02 s are due and about 0.004
    // s stays for the next step.
    if (std::isfinite(viewerSeconds) && viewerSeconds > 0) budget_ += static_cast<double>(viewerSeconds) * speed_;
    size_t due = 0;
    while (!Ended() && frameTimes_[next_] <= budget_) {
        if (due == kMaxFramesPerStep) {
            budget_ = 0;
            break;
        }
        budget_ -= frameTimes_[next_];
        ++next_;
        ++due;
    }
    return due;
}

void ReplayPace::SetSpeed(int speed) {
    if (speed == 1 || speed == 2 || speed == 4) speed_ = speed;
}

void ReplayPace::EndAfter(double recordedSeconds) {
    double left = recordedSeconds;
    // Counts from the next frame, so 0 seconds ends the pace here; a frame that only partly fits
    // is still kept.
    size_t end = next_;
    while (end < end_ && left > 0) left -= frameTimes_[end++];
    end_ = end;
}

void ReplayPace::Rewind() {
    next_ = 0;
    end_ = frameTimes_.size();
    budget_ = 0;
    paused_ = false;
}

bool ReplayPace::HandleKeys(const rg::FrameInput& viewer) {
    for (const std::string& typed : viewer.typed)
        for (const char c : typed) {
            if (c == ' ') TogglePause();
            else if (c >= '1' && c <= '9') SetSpeed(c - '0');
        }
    return viewer.back;
}
