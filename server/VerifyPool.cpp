#include "VerifyPool.h"

namespace lbserver {

VerifyPool::VerifyPool(int workers, std::chrono::milliseconds poll, std::chrono::milliseconds renewEvery, Take take,
                       Renew renew)
    : poll(poll), renewEvery(renewEvery), take(std::move(take)), renew(std::move(renew)) {
    for (int i = 0; i < workers; ++i) threads.emplace_back([this] { Serve(); });
    if (workers > 0) threads.emplace_back([this] { KeepLeases(); });
}

VerifyPool::~VerifyPool() { Stop(); }

void VerifyPool::Wake() {
    {
        std::lock_guard lock(mutex);
        ++wakes;
    }
    wake.notify_all();  // The lease keeper waits on it too.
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
    threads.clear();
}

void VerifyPool::Serve() {
    std::unique_lock lock(mutex);
    while (!stopping) {
        const std::uint64_t seen = wakes;  // Before the look: a wake during it means look again.
        lock.unlock();
        const bool took = take();
        lock.lock();
        if (!took) wake.wait_for(lock, poll, [&] { return stopping || wakes != seen; });
    }
}

void VerifyPool::KeepLeases() {
    std::unique_lock lock(mutex);
    while (!wake.wait_for(lock, renewEvery, [&] { return stopping; })) {
        lock.unlock();
        renew();
        lock.lock();
    }
}

}  // namespace lbserver
