#pragma once
// Waits for a condition another process or thread brings about (a file written, a counter
// reached) by looking at it again and again until it holds or a generous deadline passes: the
// wait lasts as long as the condition takes, on an idle machine or a loaded one.
#include <chrono>
#include <thread>

namespace testwait {

// True once `holds()` is; false when it still is not after `limit`.
template <class Condition>
bool WaitUntil(Condition holds, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!holds()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the look-again interval, no deadline
    }
    return true;
}

}  // namespace testwait
