// The verification queue shared between client addresses: each holds a few places at most, and a
// full queue takes a place from the address with the most waiting, never from one with fewer.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "VerifyPool.h"

namespace {

using lbserver::VerifyPool;

TEST(VerifyPool, AFullQueueTakesItsPlaceFromTheAddressWithTheMostWaiting) {
    struct Step {
        const char* client;
        VerifyPool::Admission admission;
        const char* evicted;  // the ticket that gives up its place, "" for none
    };
    // Capacity 4, two per address; no worker takes anything.
    const std::vector<Step> steps = {
        {"A", VerifyPool::Admission::Room, ""},         // a1
        {"A", VerifyPool::Admission::Room, ""},         // a2
        {"A", VerifyPool::Admission::AddressFull, ""},  // a third from A
        {"B", VerifyPool::Admission::Room, ""},         // b1
        {"C", VerifyPool::Admission::Room, ""},         // c1: the queue is full
        {"D", VerifyPool::Admission::Room, "a2"},       // A has the most: its newest gives way
        {"E", VerifyPool::Admission::Room, "*"},        // A, B, C and D have one each: one of them gives way
        {"B", VerifyPool::Admission::QueueFull, ""},    // no address has more than B's one
    };
    VerifyPool pool(0, 4, 2, [](const std::string&, const std::string&) {});
    std::map<std::string, int> made;
    for (const Step& step : steps) {
        const VerifyPool::Plan plan = pool.Admit(step.client);
        EXPECT_EQ(plan.admission, step.admission) << step.client;
        if (plan.admission != VerifyPool::Admission::Room) continue;
        const std::string ticket =
            std::string(1, static_cast<char>(step.client[0] + 32)) + std::to_string(++made[step.client]);
        if (*step.evicted) {
            ASSERT_TRUE(plan.evicted) << step.client;
            if (std::string(step.evicted) != "*") {
                EXPECT_EQ(*plan.evicted, step.evicted) << step.client;
            }
        } else {
            EXPECT_FALSE(plan.evicted) << step.client << " took " << plan.evicted.value_or("");
        }
        EXPECT_TRUE(pool.Offer(ticket, step.client, plan));
        EXPECT_LE(pool.Waiting(), 4u);
    }
}

TEST(VerifyPool, AnAddressWithNoneWaitingIsNeverRefused) {
    VerifyPool pool(0, 3, 4, [](const std::string&, const std::string&) {});
    for (int i = 0; i < 3; ++i) pool.Offer("f" + std::to_string(i), "flood", pool.Admit("flood"));
    EXPECT_EQ(pool.Admit("flood").admission, VerifyPool::Admission::QueueFull);
    for (const char* client : {"one", "two"}) {
        const VerifyPool::Plan plan = pool.Admit(client);
        ASSERT_EQ(plan.admission, VerifyPool::Admission::Room) << client;
        ASSERT_TRUE(plan.evicted);
        EXPECT_EQ(plan.evicted->front(), 'f') << "the flooding address gives way";
        EXPECT_TRUE(pool.Offer(client, client, plan));
    }
    EXPECT_EQ(pool.Waiting(), 3u);
}

}  // namespace
