#include "VerifyPool.h"

#include <algorithm>
#include <map>

namespace lbserver {

VerifyPool::VerifyPool(int workers, size_t capacity, size_t perAddress, Work work)
    : capacity(capacity), perAddress(std::max<size_t>(1, perAddress)), work(std::move(work)) {
    for (int i = 0; i < workers; ++i) threads.emplace_back([this] { Serve(); });
}

VerifyPool::~VerifyPool() { Stop(); }

size_t VerifyPool::CountOf(const std::string& client) const {
    return static_cast<size_t>(
        std::count_if(queue.begin(), queue.end(), [&](const Item& item) { return item.client == client; }));
}

VerifyPool::Plan VerifyPool::Admit(const std::string& client) const {
    std::lock_guard lock(mutex);
    const size_t own = CountOf(client);
    if (own >= perAddress) return {Admission::AddressFull, std::nullopt};
    if (queue.size() < capacity) return {Admission::Room, std::nullopt};
    std::map<std::string_view, size_t> counts;
    for (const Item& item : queue) ++counts[item.client];
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    if (most == counts.end() || most->second <= own) return {Admission::QueueFull, std::nullopt};
    const auto newest =
        std::find_if(queue.rbegin(), queue.rend(), [&](const Item& item) { return item.client == most->first; });
    return {Admission::Room, newest->ticketId};
}

bool VerifyPool::Offer(const std::string& ticketId, const std::string& client, const Plan& plan) {
    bool evicted = true;
    {
        std::lock_guard lock(mutex);
        if (plan.evicted) {
            const auto found = std::find_if(queue.begin(), queue.end(),
                                            [&](const Item& item) { return item.ticketId == *plan.evicted; });
            evicted = found != queue.end();
            if (evicted) queue.erase(found);
        }
        queue.push_back({ticketId, client, Clock::time_point{}});
    }
    wake.notify_one();
    return evicted;
}

void VerifyPool::Resume(const std::string& ticketId, const std::string& client, Clock::duration after) {
    {
        std::lock_guard lock(mutex);
        queue.push_back({ticketId, client, after > Clock::duration{} ? Clock::now() + after : Clock::time_point{}});
    }
    wake.notify_all();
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
    threads.clear();
}

void VerifyPool::Serve() {
    std::unique_lock lock(mutex);
    for (;;) {
        if (stopping) return;
        const auto now = Clock::now();
        auto due = std::find_if(queue.begin(), queue.end(), [&](const Item& item) { return item.notBefore <= now; });
        if (due == queue.end()) {
            const auto soonest = std::min_element(
                queue.begin(), queue.end(), [](const Item& a, const Item& b) { return a.notBefore < b.notBefore; });
            if (soonest == queue.end()) wake.wait(lock);
            else wake.wait_until(lock, soonest->notBefore);
            continue;
        }
        const Item item = std::move(*due);
        queue.erase(due);
        ++busy;
        lock.unlock();
        work(item.ticketId, item.client);
        lock.lock();
        --busy;
    }
}

}  // namespace lbserver
