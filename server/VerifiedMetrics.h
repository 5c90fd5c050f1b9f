#pragma once
// The verified board's figures for GET /metrics, in the Prometheus text format: decisions by
// result, refusals by reason (every reason a series from the start), how long verifications take
// and how long submissions wait for one, and the gauges read from the queue and the store.

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VerifiedStore.h"

namespace lbserver {

// Observations counted into fixed upper bounds (seconds), as a Prometheus histogram.
class Histogram {
public:
    explicit Histogram(std::vector<double> bounds);
    void Observe(double seconds);
    void Render(std::string& out, const char* name, const char* help) const;

private:
    std::vector<double> bounds_;         // Ascending.
    std::vector<std::uint64_t> counts_;  // Not cumulative: each observation in its first bucket.
    std::uint64_t count_ = 0;
    double sum_ = 0;
};

class VerifiedMetrics {
public:
    // The reasons a ticket ends refused for; `other` holds any text none of them names.
    static constexpr std::array<const char*, 12> kRefusalReasons = {
        "ticket", "unreadable", "build",      "seed",         "not_a_game",    "test_aids",
        "frames", "pace",       "unfinished", "claimed_time", "cannot_verify", "other"};
    // Why a submission was not queued (its ticket stays good), in the order of QueueRefusal.
    static constexpr std::array<const char*, 2> kQueueRefusals = {"address_waiting", "queue_full"};
    enum class QueueRefusal { AddressWaiting, QueueFull };

    // The label of a refusal's text, one of kRefusalReasons.
    static const char* ReasonOf(std::string_view refusal);

    void CountAccepted();
    void CountRefused(std::string_view reason);
    void CountFailed();  // A run of the verifier that could not decide.
    void CountQueueRefusal(QueueRefusal why);
    void ObserveVerification(std::chrono::steady_clock::duration took);
    void ObserveQueueWait(std::chrono::milliseconds waited);

    // `counts` and `queued` are empty when the store could not be read: the store's gauges are left
    // out and the queue's waiting is NaN.
    std::string Render(const std::optional<VerifiedCounts>& counts, std::optional<size_t> queued,
                       size_t verifying) const;

private:
    mutable std::mutex mutex_;
    std::uint64_t accepted_ = 0, failed_ = 0;
    std::array<std::uint64_t, kRefusalReasons.size()> refusals_{};
    std::array<std::uint64_t, kQueueRefusals.size()> queueRefusals_{};
    Histogram verification_{{0.1, 0.25, 0.5, 1, 2.5, 5, 10, 20, 30, 60, 120}};
    Histogram queueWait_{{0.1, 0.5, 1, 5, 10, 30, 60, 120, 300, 600, 1800, 3600}};
};

}  // namespace lbserver
