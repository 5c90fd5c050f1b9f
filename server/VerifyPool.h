#pragma once
// The worker threads that verify the submissions of the queue in the board's database, away from
// the threads that serve requests. Each worker takes one due submission at a time; with none due it
// looks again when woken (a submission was queued by this instance) or after `poll` (for those that
// other instances queued, that are due to be tried again, or whose lease ran out). One more thread
// renews the leases of what this instance verifies, every `renewEvery`.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace lbserver {

class VerifyPool {
public:
    // Takes one due submission and verifies it; false when none was due.
    using Take = std::function<bool()>;
    using Renew = std::function<void()>;

    VerifyPool(int workers, std::chrono::milliseconds poll, std::chrono::milliseconds renewEvery, Take take,
               Renew renew);
    ~VerifyPool();
    VerifyPool(const VerifyPool&) = delete;
    VerifyPool& operator=(const VerifyPool&) = delete;

    // A submission was queued: an idle worker looks at once.
    void Wake();
    // No submission is taken any more; returns once every worker has finished the one it has.
    void Stop();

private:
    void Serve();
    void KeepLeases();

    const std::chrono::milliseconds poll_;
    const std::chrono::milliseconds renewEvery_;
    const Take take_;
    const Renew renew_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::uint64_t wakes_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace lbserver
