/*
 * Hands ticket ids, oldest first, to worker threads that run `work` on them outside the lock.
 * Offer and Resume append an id and wake one worker; Serve loops in each thread until Stop raises
 * the flag. One mutex guards the queue, the busy count and that flag.
 */
#include "VerifyPool.h"

namespace lbserver {

VerifyPool::VerifyPool(int workers, size_t capacity, Work work) : capacity(capacity), work(std::move(work)) {
    for (int i = 0; i < workers; ++i) threads.emplace_back([this] { Serve(); });
}

VerifyPool::~VerifyPool() { Stop(); }

bool VerifyPool::Offer(const std::string& ticketId) {
    {
        std::lock_guard lock(mutex);
        if (stopping || queue.size() >= capacity) return false;
        queue.push_back(ticketId);
    }
    wake.notify_one();
    return true;
}

void VerifyPool::Resume(const std::string& ticketId) {
    {
        std::lock_guard lock(mutex);
        queue.push_back(ticketId);
    }
    wake.notify_one();
}

bool VerifyPool::Full() const {
    std::lock_guard lock(mutex);
    return queue.size() >= capacity;
}

size_t VerifyPool::Waiting() const {
    std::lock_guard lock(mutex);
    return queue.size();
}

size_t VerifyPool::Busy() const {
    std::lock_guard lock(mutex);
    return busy;
}

void VerifyPool::Stop() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    for (std::thread& thread : threads) {
        if (thread.joinable()) thread.join();
    }
    // Leaves nothing to join when the destructor calls Stop again after an explicit one.
    threads.clear();
}

void VerifyPool::Serve() {
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stopping || !queue.empty(); });
        // Tested before the queue is, so ids still waiting at a stop are left untaken.
        if (stopping) return;
        const std::string ticketId = std::move(queue.front());
        queue.pop_front();
        ++busy;
        lock.unlock();
        // Runs unlocked, so other threads can queue, take and count ids meanwhile.
        work(ticketId);
        lock.lock();
        --busy;
    }
}

}  // namespace lbserver
