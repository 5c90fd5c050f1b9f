#pragma once
// Waiting routines: C++20 coroutines started on a component, resumed by the engine on the
// main thread in a later frame, ended with their component.
//
//   rg::Routine Blink() { co_await rg::WaitForSeconds{0.5f}; ...; co_await rg::NextFrame{}; }
//   StartRoutine(Blink());
#include <cstdint>
#include <functional>
#include <utility>

#include "platform/core/Coroutine.h"

namespace rg {

struct WaitForSeconds {
    float seconds;  // scaled time: does not advance while the time scale is 0
};
struct NextFrame {};
// Keep a WaitUntil in a named variable and co_await it by reference: g++ 12 destroys
// non-trivial temporaries of a co_await expression twice.
struct WaitUntil {
    std::function<bool()> condition;  // checked once per frame
};

class Routine {
public:
    struct promise_type {
        enum class Wait { None, Seconds, Frame, Until };
        Wait wait = Wait::None;
        double resumeAt = 0;  // scaled time
        int64_t suspendedFrame = 0;
        std::function<bool()> condition;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        std::suspend_always await_transform(WaitForSeconds w);
        std::suspend_always await_transform(NextFrame);
        std::suspend_always await_transform(const WaitUntil& w);
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    bool Done() const { return !handle_ || handle_.done(); }
    // Runs until the next wait. Called by the engine when the wait is over.
    void Resume();
    // True when the routine's wait has ended in the current frame.
    bool Ready() const;

private:
    explicit Routine(std::coroutine_handle<promise_type> h) : handle_(h) {}
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    std::coroutine_handle<promise_type> handle_;
};

}  // namespace rg
