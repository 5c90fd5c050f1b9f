#pragma once
// A bounded queue of submissions (by ticket id, with the client address that took the ticket) and
// the worker threads that verify them, away from the threads that serve requests. The queue is
// shared fairly: one address holds at most a few waiting submissions, and when the queue is full a
// newcomer takes the place of the newest submission of the address with the most waiting, never of
// an address with fewer than its own.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace lbserver {

class VerifyPool {
public:
    using Work = std::function<void(const std::string& ticketId, const std::string& client)>;
    using Clock = std::chrono::steady_clock;

    // `work` runs on one of `workers` threads for each id taken.
    VerifyPool(int workers, size_t capacity, size_t perAddress, Work work);
    ~VerifyPool();
    VerifyPool(const VerifyPool&) = delete;
    VerifyPool& operator=(const VerifyPool&) = delete;

    enum class Admission { Room, AddressFull, QueueFull };
    struct Plan {
        Admission admission = Admission::Room;
        std::optional<std::string> evicted;  // The submission that gives up its place, when the queue is full.
    };
    // Whether a submission of `client` may be queued now, and whose place it takes.
    Plan Admit(const std::string& client) const;
    // Queues the admitted submission, taking the planned place; false when the evicted submission
    // was taken by a worker meanwhile (it is then not given back).
    bool Offer(const std::string& ticketId, const std::string& client, const Plan& plan);
    // Queued whatever the bounds: the submissions a restart found waiting, and a submission whose
    // verification failed, to be tried again `after` from now.
    void Resume(const std::string& ticketId, const std::string& client, Clock::duration after = {});
    size_t Waiting() const;  // Queued, not taken yet.
    size_t Busy() const;     // Being verified now.

    // No id is taken any more; returns once every worker has finished the one it has.
    void Stop();

private:
    struct Item {
        std::string ticketId;
        std::string client;
        Clock::time_point notBefore;
    };
    size_t CountOf(const std::string& client) const;  // Under the lock.
    void Serve();

    const size_t capacity;
    const size_t perAddress;
    const Work work;
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<Item> queue;
    size_t busy = 0;
    bool stopping = false;
    std::vector<std::thread> threads;
};

}  // namespace lbserver
