// The verification queue shared between client addresses: each holds a few places at most, and a
// full queue takes a place from the address with the most waiting, never from one with fewer.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "VerifyQueue.h"

namespace {

using lbserver::Admission;
using lbserver::AdmissionPlan;
using lbserver::WaitingSubmission;

// A queue that takes what PlanAdmission admits, as a store's Enqueue does.
struct Queue {
    lbserver::QueueBounds bounds;
    std::vector<WaitingSubmission> waiting;
    std::map<std::string, int> made;

    AdmissionPlan Offer(const std::string& client) {
        const AdmissionPlan plan = lbserver::PlanAdmission(waiting, client, bounds);
        if (plan.admission != Admission::Room) return plan;
        if (plan.evicted) {
            std::erase_if(waiting, [&](const WaitingSubmission& item) { return item.ticketId == *plan.evicted; });
        }
        // "A" gives a1, a2...; "flood" gives flood1, flood2...
        std::string id = client.size() == 1 ? std::string(1, static_cast<char>(client[0] + 32)) : client;
        waiting.push_back({id + std::to_string(++made[client]), client});
        return plan;
    }
};

TEST(VerifyQueue, AFullQueueTakesItsPlaceFromTheAddressWithTheMostWaiting) {
    struct Step {
        const char* client;
        Admission admission;
        const char* evicted;  // the ticket that gives up its place, "" for none
    };
    const std::vector<Step> steps = {
        {"A", Admission::Room, ""},         // a1
        {"A", Admission::Room, ""},         // a2
        {"A", Admission::AddressFull, ""},  // a third from A
        {"B", Admission::Room, ""},         // b1
        {"C", Admission::Room, ""},         // c1: the queue is full
        {"D", Admission::Room, "a2"},       // A has the most: its newest gives way
        {"E", Admission::Room, "*"},        // A, B, C and D have one each: one of them gives way
        {"B", Admission::QueueFull, ""},    // no address has more than B's one
    };
    Queue queue{{4, 2}, {}, {}};
    for (const Step& step : steps) {
        const AdmissionPlan plan = queue.Offer(step.client);
        EXPECT_EQ(plan.admission, step.admission) << step.client;
        if (*step.evicted) {
            ASSERT_TRUE(plan.evicted) << step.client;
            if (std::string(step.evicted) != "*") {
                EXPECT_EQ(*plan.evicted, step.evicted) << step.client;
            }
        } else {
            EXPECT_FALSE(plan.evicted) << step.client << " took " << plan.evicted.value_or("");
        }
        EXPECT_LE(queue.waiting.size(), 4u);
    }
}

TEST(VerifyQueue, AnAddressWithNoneWaitingIsNeverRefused) {
    Queue queue{{3, 4}, {}, {}};
    for (int i = 0; i < 3; ++i) queue.Offer("flood");
    EXPECT_EQ(queue.Offer("flood").admission, Admission::QueueFull);
    for (const char* client : {"one", "two"}) {
        const AdmissionPlan plan = queue.Offer(client);
        ASSERT_EQ(plan.admission, Admission::Room) << client;
        ASSERT_TRUE(plan.evicted);
        EXPECT_EQ(plan.evicted->front(), 'f') << "the flooding address gives way";
    }
    EXPECT_EQ(queue.waiting.size(), 3u);
}

// A store's Enqueue queues nothing when the ticket was not started, and reports no eviction when the
// submission meant to give way was taken by a worker meanwhile.
TEST(VerifyQueue, EnqueueFairlyReportsWhatTheStoreDid) {
    const std::vector<WaitingSubmission> full = {{"f1", "flood"}, {"f2", "flood"}};
    const lbserver::QueueBounds bounds{2, 4};
    std::vector<std::string> unqueued;
    const auto unqueue = [&](bool given) {
        return [&unqueued, given](const std::string& id) {
            unqueued.push_back(id);
            return given;
        };
    };
    const lbserver::Enqueued notStarted = lbserver::EnqueueFairly(
        full, "honest", bounds, [] { return false; }, unqueue(true));
    EXPECT_FALSE(notStarted.queued);
    EXPECT_TRUE(unqueued.empty()) << "nobody gives way for a ticket that was not queued";
    const lbserver::Enqueued queued = lbserver::EnqueueFairly(
        full, "honest", bounds, [] { return true; }, unqueue(true));
    EXPECT_TRUE(queued.queued);
    EXPECT_EQ(queued.evicted, "f2");
    const lbserver::Enqueued taken = lbserver::EnqueueFairly(
        full, "honest", bounds, [] { return true; }, unqueue(false));
    EXPECT_TRUE(taken.queued);
    EXPECT_FALSE(taken.evicted);
    const lbserver::Enqueued refused = lbserver::EnqueueFairly(
        full, "flood", bounds, [] { return true; }, unqueue(true));
    EXPECT_EQ(refused.admission, Admission::QueueFull);
    EXPECT_FALSE(refused.queued);
}

}  // namespace
