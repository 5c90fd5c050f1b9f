/*
 * Judges add requests from what is held in memory: whether a client repeats its last add, and
 * whether its token bucket still has room. The two checks keep separate maps by client under one
 * mutex, and the caller passes in the time. Nothing is written out, so a restart forgets it all.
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
    explicit MemoryLimits(const LimitRules& rules) : rules_(rules) {}

    bool IsRepeatedAdd(const std::string& client, const std::string& target, SteadyTime now) override {
        std::lock_guard lock(mutex_);
        if (lastAdds_.size() >= kMaxClientsRemembered) {
            std::erase_if(lastAdds_, [&](const auto& item) { return now - item.second.when >= rules_.repeatWindow; });
        }
        LastAdd& last = lastAdds_[client];
        // The record is overwritten below even for a repeat, so the window restarts: with a window
        // of 10 s, adds of one target at 0, 8 and 16 s make the last two repeats.
        const bool repeat = last.target == target && now - last.when < rules_.repeatWindow;
        last.target = target;
        last.when = now;
        return repeat;
    }

    bool TakeAddToken(const std::string& client, SteadyTime now) override {
        if (rules_.addsPerSecond <= 0) return true;
        // With less than 1 a bucket could never hold the whole token that an add costs.
        const double burst = std::max(1.0, rules_.addBurst);
        std::lock_guard lock(mutex_);
        if (buckets_.size() >= kMaxClientsRemembered) {
            // A bucket that would be full again holds nothing worth keeping.
            std::erase_if(buckets_, [&](const auto& item) { return Refilled(item.second, now, burst) >= burst; });
        }
        auto [found, fresh] = buckets_.try_emplace(client, Bucket{burst, now});
        Bucket& bucket = found->second;
        bucket.tokens = Refilled(bucket, now, burst);
        bucket.when = now;
        // A refusal keeps the refilled fraction: at 2 per second an emptied bucket allows an add
        // after 0.5 s, also when asked in between.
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
        return std::min(burst, bucket.tokens + std::max(0.0, seconds) * rules_.addsPerSecond);
    }

    const LimitRules rules_;
    std::mutex mutex_;
    std::unordered_map<std::string, LastAdd> lastAdds_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace

std::unique_ptr<RequestLimits> MakeMemoryLimits(const LimitRules& rules) {
    return std::make_unique<MemoryLimits>(rules);
}

}  // namespace lbserver
