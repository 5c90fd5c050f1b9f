/*
 * Runs worker threads that call `take_` until it finds nothing, then sleep until a wake, the poll
 * interval or a stop. One more thread calls `renew_` at intervals. Both callbacks run with the
 * mutex released, so Wake and Stop need not wait for them to set their flags.
 */
#include "VerifyPool.h"

namespace lbserver {

VerifyPool::VerifyPool(int workers, std::chrono::milliseconds poll, std::chrono::milliseconds renewEvery, Take take,
                       Renew renew)
    : poll_(poll), renewEvery_(renewEvery), take_(std::move(take)), renew_(std::move(renew)) {
    for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { Serve(); });
    if (workers > 0) threads_.emplace_back([this] { KeepLeases(); });
}

VerifyPool::~VerifyPool() { Stop(); }

void VerifyPool::Wake() {
    {
        std::lock_guard lock(mutex_);
        ++wakes_;
    }
    wake_.notify_all();  // The lease keeper waits on it too.
}

void VerifyPool::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) {
        if (thread.joinable()) thread.join();
    }
    threads_.clear();
}

void VerifyPool::Serve() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        const std::uint64_t seen = wakes_;  // Before the look: a wake during it means look again.
        lock.unlock();
        const bool took = take_();
        lock.lock();
        // If Wake raises `wakes_` from 5 to 6 during the take, `seen` is still 5 and the wait ends
        // at once.
        if (!took) wake_.wait_for(lock, poll_, [&] { return stopping_ || wakes_ != seen; });
    }
}

void VerifyPool::KeepLeases() {
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, renewEvery_, [&] { return stopping_; })) {
        lock.unlock();
        renew_();
        lock.lock();
    }
}

}  // namespace lbserver
