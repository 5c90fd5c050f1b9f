/*
 * Decides whether a client's submission may join the waiting queue and carries the decision out.
 * EnqueueFairly asks PlanAdmission first, then submits, and only then gives up the evicted ticket.
 * It holds no state of its own, so the list and the callbacks must belong to one transaction.
 */
#include "VerifyQueue.h"

#include <algorithm>
#include <map>
#include <string_view>

namespace lbserver {

AdmissionPlan PlanAdmission(std::span<const WaitingSubmission> waiting, const std::string& client,
                            const QueueBounds& bounds) {
    std::map<std::string_view, size_t> counts;
    for (const WaitingSubmission& item : waiting) ++counts[item.client];
    const size_t own = counts.contains(client) ? counts[client] : 0;
    if (own >= std::max<size_t>(1, bounds.perAddress)) return {Admission::AddressFull, std::nullopt};
    if (waiting.size() < bounds.capacity) return {Admission::Room, std::nullopt};
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    // In a full queue of 4 with A at 3 and B at 1, B's newcomer displaces A's newest. A tie counts
    // as QueueFull.
    if (most == counts.end() || most->second <= own) return {Admission::QueueFull, std::nullopt};
    const auto newest = std::find_if(waiting.rbegin(), waiting.rend(),
                                     [&](const WaitingSubmission& item) { return item.client == most->first; });
    return {Admission::Room, newest->ticketId};
}

Enqueued EnqueueFairly(std::span<const WaitingSubmission> waiting, const std::string& client, const QueueBounds& bounds,
                       const std::function<bool()>& submit, const std::function<bool(const std::string&)>& unqueue) {
    const AdmissionPlan plan = PlanAdmission(waiting, client, bounds);
    if (plan.admission != Admission::Room) return {plan.admission, false, std::nullopt};
    if (!submit()) return {};
    // Reports no eviction when that ticket had already left the queue.
    if (plan.evicted && !unqueue(*plan.evicted)) return {Admission::Room, true, std::nullopt};
    return {Admission::Room, true, plan.evicted};
}

}  // namespace lbserver
