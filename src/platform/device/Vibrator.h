#pragma once
// The device's vibrator. Patterns are in milliseconds, Android's way: wait, vibrate, wait,
// vibrate... Backends: the rumble of connected game controllers (SDL), and a headless one
// that only records. Failures are thrown as std::runtime_error carrying the backend's message.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct _SDL_GameController;

namespace rg {

// Where a pattern is at a given time since it started; validates the pattern.
class VibrationSchedule {
public:
    struct Step {
        bool on;
        int64_t lengthMs;  // time left of the vibrate segment; 0 when off
    };

    VibrationSchedule() = default;  // already finished
    // repeat: index of the pattern to loop from, or negative to play once. Throws
    // std::runtime_error for a negative length, a repeat outside the pattern, or a loop
    // that takes no time.
    VibrationSchedule(std::vector<int64_t> pattern, int repeat);

    // Moves to elapsedMs since the start (never backwards); returns the motor change, if any.
    std::optional<Step> Advance(int64_t elapsedMs);
    bool Finished() const { return index_ >= pattern_.size(); }

private:
    int64_t SegmentEnd() const;

    std::vector<int64_t> pattern_;
    int repeat_ = -1;
    int64_t loopLengthMs_ = 0;
    size_t index_ = 0;
    int64_t segmentStartMs_ = 0;
    bool motorOn_ = false;
    int64_t onSegmentStartMs_ = -1;
};

class Vibrator {
public:
    virtual ~Vibrator() = default;

    virtual bool HasVibrator() = 0;
    // Replaces the pattern in progress; repeat -1 plays once.
    virtual void Vibrate(const std::vector<int64_t>& pattern, int repeat) = 0;
    virtual void Cancel() = 0;
    // Called once per frame: plays the due steps of the pattern in progress.
    virtual void Update() {}

    // Every pattern accepted by Vibrate, in order.
    virtual const std::vector<std::vector<int64_t>>& Played() const { return played_; }

    // The device's vibrator, Application::Get().vibrator: set by the application, which owns it;
    // null when there is none.
    static Vibrator* Device();
    static void SetDevice(Vibrator* vibrator);

protected:
    std::vector<std::vector<int64_t>> played_;
};

class HeadlessVibrator : public Vibrator {
public:
    explicit HeadlessVibrator(bool hasVibrator = false) : hasVibrator_(hasVibrator) {}

    bool HasVibrator() override;
    void Vibrate(const std::vector<int64_t>& pattern, int repeat) override;
    void Cancel() override {}

    void SetHasVibrator(bool hasVibrator) { hasVibrator_ = hasVibrator; }
    // While set, every call throws std::runtime_error with this message; empty clears it.
    void SetFailure(std::string message) { failure_ = std::move(message); }

private:
    void ThrowIfFailing() const;

    bool hasVibrator_;
    std::string failure_;
};

// Rumbles every connected game controller that can rumble. Controllers plugged in or out
// are noticed on the next call; the engine's event pump keeps SDL's device list current.
class SdlVibrator : public Vibrator {
public:
    using Clock = std::function<int64_t()>;  // monotonic milliseconds

    explicit SdlVibrator(Clock clock = {});  // the default clock is std::chrono::steady_clock
    ~SdlVibrator() override;
    SdlVibrator(const SdlVibrator&) = delete;
    SdlVibrator& operator=(const SdlVibrator&) = delete;

    bool HasVibrator() override;  // throws when the controller subsystem could not start
    void Vibrate(const std::vector<int64_t>& pattern, int repeat) override;
    void Cancel() override;
    void Update() override;

    int ControllerCount() const { return static_cast<int>(controllers_.size()); }

private:
    void RefreshControllers();
    bool AnyRumble() const;
    bool Apply(const VibrationSchedule::Step& step);

    Clock clock_;
    std::string initError_;
    bool subsystemUp_ = false;
    std::vector<_SDL_GameController*> controllers_;
    VibrationSchedule schedule_;
    int64_t startMs_ = 0;
};

}  // namespace rg
