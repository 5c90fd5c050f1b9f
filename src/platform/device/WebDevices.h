#pragma once
// The browser's device services (web build): the vibration call where the browser has one,
// and its share sheet, or the clipboard where there is none.
#include "platform/device/Share.h"
#include "platform/device/Vibrator.h"

namespace rg {

// navigator.vibrate, driven step by step by the pattern's schedule (the call itself cannot
// repeat). A browser without it is a device without a vibrator.
class WebVibrator : public Vibrator {
public:
    ~WebVibrator() override;
    bool HasVibrator() override;
    void Vibrate(const std::vector<int64_t>& pattern, int repeat) override;
    void Cancel() override;
    void Update() override;

private:
    VibrationSchedule schedule_;
    double startMs_ = 0;
};

// navigator.share with the title and the body, else the body to the clipboard. Both finish
// later in the browser; a refusal or a failure is logged there and the game goes on.
class WebShareSheet : public ShareSheet {
public:
    ~WebShareSheet() override;
    void ShareText(const std::string& title, const std::string& subject, const std::string& body) override;
};

}  // namespace rg
