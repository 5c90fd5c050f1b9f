#include "platform/core/Time.h"

#include <chrono>

namespace rg {
namespace {

struct Clock {
    float delta = 0, unscaledDelta = 0, scale = 1;
    double time = 0;
    int64_t frames = 0;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

Clock& State() {
    static Clock clock;
    return clock;
}

}  // namespace

float Time::deltaTime() { return State().delta; }
float Time::unscaledDeltaTime() { return State().unscaledDelta; }
double Time::time() { return State().time; }
int64_t Time::frameCount() { return State().frames; }
float Time::timeScale() { return State().scale; }
void Time::SetTimeScale(float scale) { State().scale = scale < 0 ? 0 : scale; }

double Time::realtimeSinceStartup() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - State().start).count();
}

void Time::BeginFrame(float unscaledSeconds) {
    Clock& c = State();
    c.unscaledDelta = unscaledSeconds;
    c.delta = unscaledSeconds * c.scale;
    c.time += c.delta;
    ++c.frames;
}

void Time::ResetForTests() { State() = Clock{}; }

void Time::Restore(double time, int64_t frames) {
    State().time = time;
    State().frames = frames;
}

}  // namespace rg
