/*
 * Records what a coroutine waits for when it suspends, tells when that wait is over, and resumes
 * it. The await_transform overloads store the kind of wait and the current frame in the promise,
 * where Ready reads them.
 */
#include "platform/core/Routine.h"

#include <exception>

#include "platform/Facades.h"

namespace rg {

// An exception ends the routine but goes no further: it is logged, Done turns true, and the caller
// of Resume carries on.
void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("routine failed: ") + e.what());
    } catch (...) {
        Log::Error("routine failed");
    }
}

std::suspend_always Routine::promise_type::await_transform(WaitForSeconds w) {
    wait = Wait::Seconds;
    resumeAt = Time::time() + static_cast<double>(w.seconds);
    suspendedFrame = Time::frameCount();
    return {};
}

std::suspend_always Routine::promise_type::await_transform(NextFrame) {
    wait = Wait::Frame;
    suspendedFrame = Time::frameCount();
    return {};
}

std::suspend_always Routine::promise_type::await_transform(const WaitUntil& w) {
    wait = Wait::Until;
    condition = w.condition;
    suspendedFrame = Time::frameCount();
    return {};
}

bool Routine::Ready() const {
    if (Done()) return false;
    const promise_type& p = handle_.promise();
    // A routine not yet begun has no wait.
    if (p.wait == promise_type::Wait::None) return true;
    // So even WaitForSeconds{0} lasts until the next frame.
    if (Time::frameCount() <= p.suspendedFrame) return false;  // never in the frame it waited
    switch (p.wait) {
        case promise_type::Wait::Seconds: return Time::time() >= p.resumeAt;
        case promise_type::Wait::Frame: return true;
        case promise_type::Wait::Until: return !p.condition || p.condition();
        default: return true;
    }
}

void Routine::Resume() {
    if (Done()) return;
    // Cleared before resuming, because the routine may set its next wait during the call.
    handle_.promise().wait = promise_type::Wait::None;
    handle_.resume();
}

}  // namespace rg
