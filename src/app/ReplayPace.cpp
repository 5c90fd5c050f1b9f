/*
 * Turns elapsed viewer time into a count of recorded frames due, using a budget of recorded
 * seconds from which each frame's own dt is paid. Advance moves the cursor and the played time
 * together, and Progress compares the latter with the total.
 */
#include "app/ReplayPace.h"

#include <algorithm>
#include <cmath>

#include "platform/input/Input.h"

ReplayPace::ReplayPace(const rg::replay::Replay& replay) {
    frameTimes_.reserve(replay.frames.size());
    for (const rg::replay::Frame& f : replay.frames) {
        const float dt = std::isfinite(f.dt) ? std::max(0.0f, f.dt) : 0.0f;
        frameTimes_.push_back(dt);
        total_ += dt;
    }
}

size_t ReplayPace::Advance(float viewerSeconds) {
    if (paused_ || Ended()) return 0;
    if (std::isfinite(viewerSeconds) && viewerSeconds > 0) budget_ += static_cast<double>(viewerSeconds) * speed_;
    size_t due = 0;
    // At 2x, 0.05 s adds 0.1 to the budget: two frames of 0.04 s fall due and about 0.02 waits for
    // the next call.
    while (!Ended() && frameTimes_[next_] <= budget_) {
        if (due == kMaxFramesPerStep) {
            budget_ = 0;
            break;
        }
        budget_ -= frameTimes_[next_];
        played_ += frameTimes_[next_];
        ++next_;
        ++due;
    }
    return due;
}

void ReplayPace::SetSpeed(int speed) {
    if (speed == 1 || speed == 2 || speed == 4) speed_ = speed;
}

float ReplayPace::Progress() const {
    // Frames that all last zero seconds would otherwise divide by zero.
    if (total_ <= 0) return Ended() ? 1.0f : 0.0f;
    return static_cast<float>(std::clamp(played_ / total_, 0.0, 1.0));
}

bool ReplayPace::HandleKeys(const rg::FrameInput& viewer) {
    for (const std::string& typed : viewer.typed)
        for (const char c : typed) {
            if (c == ' ') TogglePause();
            else if (c >= '1' && c <= '9') SetSpeed(c - '0');
        }
    return viewer.back;
}
