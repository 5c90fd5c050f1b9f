#pragma once
// The frame clock of the current engine context. deltaTime is the frame's duration times the
// time scale (1 or 0); the time scale belongs to the run, so it survives scene loads.
#include <cstdint>

namespace rg {

class Time {
public:
    // The most of one frame the physics steps (40 steps of 1/120 s; the rest of a longer frame is
    // dropped): the game clock counts no more of a frame than this.
    static constexpr float kMaxSteppedSeconds = 1.0f / 3.0f;

    static float deltaTime();  // scaled duration of the current frame, seconds
    static float unscaledDeltaTime();
    static double time();                  // scaled seconds since the engine started
    static double realtimeSinceStartup();  // since the run's context was made
    static int64_t frameCount();           // frames begun so far; the first frame is 1

    static float timeScale();
    static void SetTimeScale(float scale);

    // Engine only: begins a frame of the given unscaled duration.
    static void BeginFrame(float unscaledSeconds);
    // Engine only: puts the clock where a recorded run had it, before the scene a replay starts with.
    static void Restore(double time, int64_t frames);
};

}  // namespace rg
