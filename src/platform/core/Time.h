#pragma once
// The frame clock. deltaTime is the frame's duration times the time scale (1 or 0);
// the time scale is static, so it survives scene loads.
#include <cstdint>

namespace rg {

class Time {
public:
    static float deltaTime();  // scaled duration of the current frame, seconds
    static float unscaledDeltaTime();
    static double time();  // scaled seconds since the engine started
    static double realtimeSinceStartup();
    static int64_t frameCount();  // frames begun so far; the first frame is 1

    static float timeScale();
    static void SetTimeScale(float scale);

    // Engine only: begins a frame of the given unscaled duration.
    static void BeginFrame(float unscaledSeconds);
    static void ResetForTests();
};

}  // namespace rg
