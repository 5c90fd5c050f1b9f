/*
 * Turns a pattern of alternating off and on lengths, starting with off, into motor commands. The
 * schedule keeps its place in the pattern, and Advance moves it forward to a given elapsed time,
 * returning a step only when the motor has to change. The headless vibrator builds a schedule just
 * to check the pattern, then records it.
 */
#include "platform/device/Vibrator.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <stdexcept>

#include "platform/Facades.h"

namespace rg {
namespace {

constexpr int64_t kForever = std::numeric_limits<int64_t>::max();

int64_t SaturatingAdd(int64_t a, int64_t b) {
    int64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? kForever : sum;
}

Vibrator*& DeviceSlot() { return Application::Get().vibrator; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// VibrationSchedule

VibrationSchedule::VibrationSchedule(std::vector<int64_t> pattern, int repeat)
    : pattern_(std::move(pattern)), repeat_(repeat < 0 ? -1 : repeat) {
    for (const int64_t ms : pattern_)
        if (ms < 0) throw std::runtime_error("vibration pattern has a negative length: " + std::to_string(ms));
    // This also rejects an empty pattern with repeat 0.
    if (repeat_ >= static_cast<int>(pattern_.size()))
        throw std::runtime_error("vibration repeat index " + std::to_string(repeat) + " is outside a pattern of " +
                                 std::to_string(pattern_.size()));
    if (repeat_ >= 0) {
        for (size_t i = static_cast<size_t>(repeat_); i < pattern_.size(); ++i)
            loopLengthMs_ = SaturatingAdd(loopLengthMs_, pattern_[i]);
        // With a zero length, Advance would divide by zero when skipping loops.
        if (loopLengthMs_ == 0) throw std::runtime_error("vibration pattern repeats a loop of no length");
    }
}

int64_t VibrationSchedule::SegmentEnd() const { return SaturatingAdd(segmentStartMs_, pattern_[index_]); }

// Elapsed time counts from the pattern's start and should not go back, since passed segments are
// not revisited. With {100, 200} and repeat 0, a jump to 1000 ms ends the first loop at 300, skips
// two loops to 900, passes the wait ending at 1000 and returns on for 200 ms.
std::optional<VibrationSchedule::Step> VibrationSchedule::Advance(int64_t elapsedMs) {
    while (!Finished() && SegmentEnd() <= elapsedMs) {
        segmentStartMs_ = SegmentEnd();
        if (++index_ < pattern_.size() || repeat_ < 0) continue;
        index_ = static_cast<size_t>(repeat_);
        // Skip whole loops at once after a long gap.
        if (elapsedMs - segmentStartMs_ > loopLengthMs_)
            segmentStartMs_ += (elapsedMs - segmentStartMs_) / loopLengthMs_ * loopLengthMs_;
    }
    const bool wantOn = !Finished() && index_ % 2 == 1;
    // An on segment is known by its start time: it is reported once, yet a late call that lands in
    // a later on segment starts the motor again.
    if (wantOn && (!motorOn_ || onSegmentStartMs_ != segmentStartMs_)) {
        motorOn_ = true;
        onSegmentStartMs_ = segmentStartMs_;
        // The length is what remains of the segment, so a late call does not overrun its end.
        return Step{true, SegmentEnd() == kForever ? kForever : SegmentEnd() - elapsedMs};
    }
    if (!wantOn && motorOn_) {
        motorOn_ = false;
        return Step{false, 0};
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Vibrator

Vibrator* Vibrator::Device() { return DeviceSlot(); }
void Vibrator::SetDevice(Vibrator* vibrator) { DeviceSlot() = vibrator; }

// ---------------------------------------------------------------------------------------------
// HeadlessVibrator

void HeadlessVibrator::ThrowIfFailing() const {
    if (!failure_.empty()) throw std::runtime_error(failure_);
}

bool HeadlessVibrator::HasVibrator() {
    ThrowIfFailing();
    return hasVibrator_;
}

void HeadlessVibrator::Vibrate(const std::vector<int64_t>& pattern, int repeat) {
    ThrowIfFailing();
    VibrationSchedule validated(pattern, repeat);  // a bad pattern throws here as on a device
    played_.push_back(pattern);
}

}  // namespace rg
