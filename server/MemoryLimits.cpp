/*
 * Limits adds from this process's memory: one map holds a client's last target, to spot quick
 * repeats, the other a token bucket, to bound the rate. Both checks record the attempt as they
 * answer, under one mutex. Times come from the caller, and nothing outlasts the object.
 */
#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "BoardStore.h"

namespace lbserver {

namespace {

constexpr size_t kMaxClientsRemembered = 16384;

class MemoryLimits final : public RequestLimits {
public:
    explicit MemoryLimits(const LimitRules& rules) : rules(rules) {}

    bool IsRepeatedAdd(const std::string& client, const std::string& target, SteadyTime now) override {
        std::lock_guard lock(mutex);
        if (lastAdds.size() >= kMaxClientsRemembered) {
            std::erase_if(lastAdds, [&](const auto& item) { return now - item.second.when >= rules.repeatWindow; });
        }
        LastAdd& last = lastAdds[client];
        // The time is renewed even for a repeat, so the window slides: with a window of 10 s, adds
        // of one target at 0, 8 and 16 s make the last two repeats.
        const bool repeat = last.target == target && now - last.when < rules.repeatWindow;
        last.target = target;
        last.when = now;
        return repeat;
    }

    bool TakeAddToken(const std::string& client, SteadyTime now) override {
        if (rules.addsPerSecond <= 0) return true;
        // Below 1 the bucket could not hold the whole token that an add costs.
        const double burst = std::max(1.0, rules.addBurst);
        std::lock_guard lock(mutex);
        if (buckets.size() >= kMaxClientsRemembered) {
            // A bucket that would be full again holds nothing worth keeping.
            std::erase_if(buckets, [&](const auto& item) { return Refilled(item.second, now, burst) >= burst; });
        }
        auto [found, fresh] = buckets.try_emplace(client, Bucket{burst, now});
        Bucket& bucket = found->second;
        // At 2 tokens a second and a burst of 5, a bucket left with 1 token holds 4 after 1.5 s,
        // and 3 once this add is paid.
        bucket.tokens = Refilled(bucket, now, burst);
        bucket.when = now;
        if (bucket.tokens < 1.0) return false;
        bucket.tokens -= 1.0;
        return true;
    }

private:
    struct LastAdd {
        std::string target;
        SteadyTime when;
    };
    struct Bucket {
        double tokens;
        SteadyTime when;
    };

    double Refilled(const Bucket& bucket, SteadyTime now, double burst) const {
        const double seconds = std::chrono::duration<double>(now - bucket.when).count();
        return std::min(burst, bucket.tokens + std::max(0.0, seconds) * rules.addsPerSecond);
    }

    const LimitRules rules;
    std::mutex mutex;
    std::unordered_map<std::string, LastAdd> lastAdds;
    std::unordered_map<std::string, Bucket> buckets;
};

}  // namespace

std::unique_ptr<RequestLimits> MakeMemoryLimits(const LimitRules& rules) {
    return std::make_unique<MemoryLimits>(rules);
}

}  // namespace lbserver
