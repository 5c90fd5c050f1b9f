#pragma once
// A bounded queue of submissions (by ticket id) and the worker threads that verify them, away from
// the threads that serve requests.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lbserver {

class VerifyPool {
public:
    using Work = std::function<void(const std::string& ticketId)>;

    // `work` runs on one of `workers` threads for each id taken.
    VerifyPool(int workers, size_t capacity, Work work);
    ~VerifyPool();
    VerifyPool(const VerifyPool&) = delete;
    VerifyPool& operator=(const VerifyPool&) = delete;

    // False (nothing queued) when the queue holds `capacity` ids already.
    bool Offer(const std::string& ticketId);
    // Queued whatever the bound: the submissions a restart found waiting.
    void Resume(const std::string& ticketId);
    bool Full() const;
    size_t Waiting() const;  // Queued, not taken yet.
    size_t Busy() const;     // Being verified now.

    // No id is taken any more; returns once every worker has finished the one it has.
    void Stop();

private:
    void Serve();

    const size_t capacity;
    const Work work;
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::string> queue;
    size_t busy = 0;
    bool stopping = false;
    std::vector<std::thread> threads;
};

}  // namespace lbserver
