/*
 * Counts the verified board's outcomes and timings in memory and writes them out as Prometheus
 * text. A refusal arrives as free text, is matched against a table of fragments and becomes an
 * index into the array of reason counters, so the text itself never becomes a label. Timings go
 * into histograms that keep separate bucket counts and add them up only while rendering. The
 * counting methods and the final rendering take the same mutex; Histogram has no lock of its own
 * and relies on its owner's. Figures for the queue and the store are not kept here but passed in
 * with each rendering.
 */
#include "VerifiedMetrics.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>

#include "MetricsText.h"

namespace lbserver {

namespace {

// std::uint64_t is a different built-in type on different platforms; the cast makes it match %llu
// on each.
unsigned long long Shown(std::uint64_t count) { return static_cast<unsigned long long>(count); }

// The place of a label in kRefusalReasons, worked out while compiling.
consteval size_t Reason(std::string_view label) {
    for (size_t i = 0; i < VerifiedMetrics::kRefusalReasons.size(); ++i) {
        if (label == VerifiedMetrics::kRefusalReasons[i]) return i;
    }
    // Reaching a throw during constant evaluation is a compile error, so a misspelled label in the
    // table below stops the build.
    throw "not a refusal reason";
}

// A fragment of each refusal's text and its label, the first that matches wins: the texts are the
// ones Verification and the verifying game give.
constexpr std::pair<std::string_view, size_t> kReasonFragments[] = {
    {"cannot verify: the replay was recorded by", Reason("build")},
    {"cannot verify", Reason("cannot_verify")},
    {"the ticket's seed", Reason("seed")},
    {"never started", Reason("ticket")},
    {"too long after", Reason("ticket")},
    {"cannot be read", Reason("unreadable")},
    {"is not a game", Reason("not_a_game")},
    {"test aids", Reason("test_aids")},
    {"more than a display draws", Reason("frames")},
    {"of the game in play lasts", Reason("frames")},
    {"frames took", Reason("pace")},
    {"did not end", Reason("unfinished")},
    {"not the claimed", Reason("claimed_time")},
};

size_t ReasonIndex(std::string_view refusal) {
    // Table order matters: "cannot verify: the replay was recorded by" also contains "cannot
    // verify", so the longer fragment stands first. Swapped, such a text would give index 10
    // (cannot_verify) instead of 2 (build).
    for (const auto& [fragment, index] : kReasonFragments) {
        if (refusal.find(fragment) != std::string_view::npos) return index;
    }
    return Reason("other");
}

}  // namespace

// The extra count is for observations above the last bound. Its size is read from the member
// because the parameter has been moved from by then, which needs bounds_ declared before counts_.
Histogram::Histogram(std::vector<double> bounds) : bounds_(std::move(bounds)), counts_(this->bounds_.size() + 1) {}

void Histogram::Observe(double seconds) {
    // Finds the first bound not less than the value, as "le" requires: with bounds 0.1, 0.25, 0.5,
    // a value of 0.25 goes to index 1 and 0.3 to index 2. Past the last bound it yields the extra
    // slot.
    const auto bucket = std::lower_bound(bounds_.begin(), bounds_.end(), seconds);
    ++counts_[static_cast<size_t>(std::distance(bounds_.begin(), bucket))];
    ++count_;
    sum_ += seconds;
}

void Histogram::Render(std::string& out, const char* name, const char* help) const {
    AppendHeader(out, name, "histogram", help);
    std::uint64_t below = 0;
    for (size_t i = 0; i < bounds_.size(); ++i) {
        // Prometheus buckets are cumulative: stored counts 2, 0, 1 are written as 2, 2, 3.
        below += counts_[i];
        AppendLine(out, "%s_bucket{le=\"%g\"} %llu\n", name, bounds_[i], Shown(below));
    }
    AppendLine(out, "%s_bucket{le=\"+Inf\"} %llu\n", name, Shown(count_));
    AppendLine(out, "%s_sum %.6f\n", name, sum_);
    AppendLine(out, "%s_count %llu\n", name, Shown(count_));
}

const char* VerifiedMetrics::ReasonOf(std::string_view refusal) { return kRefusalReasons[ReasonIndex(refusal)]; }

void VerifiedMetrics::CountAccepted() {
    std::lock_guard lock(mutex_);
    ++accepted_;
}

void VerifiedMetrics::CountRefused(std::string_view reason) {
    std::lock_guard lock(mutex_);
    // Expects the refusal's full text, not a label: "build" alone contains no fragment and would
    // count as "other".
    ++refusals_[ReasonIndex(reason)];
}

void VerifiedMetrics::CountFailed() {
    std::lock_guard lock(mutex_);
    ++failed_;
}

void VerifiedMetrics::CountQueueRefusal(QueueRefusal why) {
    std::lock_guard lock(mutex_);
    // The enum's value is the index, so QueueRefusal and kQueueRefusals must keep the same order.
    ++queueRefusals_[static_cast<size_t>(why)];
}

void VerifiedMetrics::ObserveVerification(std::chrono::steady_clock::duration took) {
    std::lock_guard lock(mutex_);
    verification_.Observe(std::chrono::duration<double>(took).count());
}

void VerifiedMetrics::ObserveQueueWait(std::chrono::milliseconds waited) {
    std::lock_guard lock(mutex_);
    // A negative wait counts as zero, since it would otherwise make the histogram's sum go down.
    queueWait_.Observe(std::chrono::duration<double>(std::max(waited, std::chrono::milliseconds(0))).count());
}

std::string VerifiedMetrics::Render(const std::optional<VerifiedCounts>& counts, std::optional<size_t> queued,
                                    size_t verifying) const {
    // Held to the end, so the refused total and the series by reason come from the same moment and
    // agree.
    std::lock_guard lock(mutex_);
    std::string out;
    std::uint64_t refused = 0;
    for (const std::uint64_t count : refusals_) refused += count;
    AppendHeader(out, "rollguard_verifications_total", "counter", "Submissions decided, by result.");
    AppendLine(out, "rollguard_verifications_total{result=\"accepted\"} %llu\n", Shown(accepted_));
    AppendLine(out, "rollguard_verifications_total{result=\"refused\"} %llu\n", Shown(refused));
    AppendLine(out, "rollguard_verifications_total{result=\"failed\"} %llu\n", Shown(failed_));
    AppendHeader(out, "rollguard_verified_refusals_total", "counter", "Tickets ended refused, by reason.");
    for (size_t i = 0; i < kRefusalReasons.size(); ++i) {
        AppendLine(out, "rollguard_verified_refusals_total{reason=\"%s\"} %llu\n", kRefusalReasons[i],
                   Shown(refusals_[i]));
    }
    AppendHeader(out, "rollguard_verify_queue_refusals_total", "counter",
                 "Submissions not queued, their tickets still good, by reason.");
    for (size_t i = 0; i < kQueueRefusals.size(); ++i) {
        AppendLine(out, "rollguard_verify_queue_refusals_total{reason=\"%s\"} %llu\n", kQueueRefusals[i],
                   Shown(queueRefusals_[i]));
    }
    verification_.Render(out, "rollguard_verification_seconds",
                         "Time the verifying game took to play a replay again, in seconds.");
    queueWait_.Render(out, "rollguard_verify_queue_wait_seconds",
                      "Time from a replay's arrival to the start of its first verification, in seconds.");
    AppendHeader(out, "rollguard_verify_queue", "gauge",
                 "Submissions waiting (of every instance) and being verified (here).");
    // NaN keeps the series present without claiming an empty queue, as 0 would.
    if (queued) AppendLine(out, "rollguard_verify_queue{state=\"waiting\"} %zu\n", *queued);
    else out += "rollguard_verify_queue{state=\"waiting\"} NaN\n";
    AppendLine(out, "rollguard_verify_queue{state=\"verifying\"} %zu\n", verifying);
    // Everything below needs the store's counts; a figure that doesn't must be written before this
    // return.
    if (!counts) return out;
    AppendHeader(out, "rollguard_verified_entries", "gauge", "Entries on the verified board.");
    AppendLine(out, "rollguard_verified_entries %lld\n", static_cast<long long>(counts->entries));
    AppendHeader(out, "rollguard_verified_open_tickets", "gauge", "Tickets not decided and not expired, by state.");
    AppendLine(out, "rollguard_verified_open_tickets{state=\"issued\"} %lld\n", static_cast<long long>(counts->issued));
    AppendLine(out, "rollguard_verified_open_tickets{state=\"started\"} %lld\n",
               static_cast<long long>(counts->started));
    AppendLine(out, "rollguard_verified_open_tickets{state=\"waiting\"} %lld\n",
               static_cast<long long>(counts->waiting));
    return out;
}

}  // namespace lbserver
