#pragma once
// The frame times of the host's step: a frame in play is capped, so a stall does not turn into
// a burst of game time, yet the frame times a game records still add up to the real time that
// passed (a verified board compares the two). The time cut off is owed and paid in the next frames
// whose time scale is 0 (pause, the game-over screen), where it moves no game time; every game's
// scene load starts with nothing owed. Frame times are whole steps of 1/65536 s (a replay stores
// them as small deltas); the rounding is owed too.
#include <algorithm>
#include <cmath>
#include <cstdint>

class RealTimeLedger {
public:
    static constexpr float kMaxPlayFrame = 1.0f / 3.0f;
    static constexpr float kMaxFrozenFrame = 30;  // well inside what a replay frame may hold

    // The frame time for a frame that measured `measured` seconds, run at `timeScale`, in the
    // game begun `game`-th (any number that changes when a new game begins).
    float FrameSeconds(float measured, float timeScale, uint64_t game) {
        if (game != game_) {
            game_ = game;
            owed_ = 0;
        }
        const double real = std::isfinite(measured) && measured > 0 ? measured : 0.0;
        const double cap = timeScale > 0 ? kMaxPlayFrame : kMaxFrozenFrame;
        double wanted = std::min(real, cap);
        if (timeScale <= 0) wanted = std::clamp(wanted + owed_, 0.0, cap);
        const float dt = static_cast<float>(std::round(wanted * 65536.0) / 65536.0);
        owed_ += real - dt;
        return dt;
    }
    double Owed() const { return owed_; }
    // The frame time of a frame that owes nothing to a game (the viewer's, while a game is
    // watched): capped as a frame in play.
    static float Capped(float measured) {
        return std::isfinite(measured) && measured > 0 ? std::min(measured, kMaxPlayFrame) : 0.0f;
    }

private:
    double owed_ = 0;
    uint64_t game_ = 0;
};
