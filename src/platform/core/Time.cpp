/*
 * Reads and sets the clock held by the current engine context. The context is looked up again on
 * each call, so the values follow a change of context.
 */
#include "platform/Facades.h"

#include <chrono>

#include "platform/core/EngineContext.h"

namespace rg {
namespace {

ClockState& State() { return EngineContext::Current().clock; }

}  // namespace

float Time::deltaTime() { return State().delta; }
float Time::unscaledDeltaTime() { return State().unscaledDelta; }
double Time::time() { return State().time; }
int64_t Time::frameCount() { return State().frames; }
float Time::timeScale() { return State().scale; }
// A negative scale is stored as 0, so scaled time can stop.
void Time::SetTimeScale(float scale) { State().scale = scale < 0 ? 0 : scale; }

double Time::realtimeSinceStartup() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - State().start).count();
}

void Time::Restore(double time, int64_t frames) {
    State().time = time;
    State().frames = frames;
}

}  // namespace rg
