/*
 * Drives the browser's vibration and sharing through small JavaScript bridges. Vibrate starts a
 * schedule and plays its first due step; each Update then sends at most one duration to the
 * browser, as the schedule reports a change. Sharing is handed over and not waited for, so its
 * outcome never reaches the C++ side.
 */
#ifdef __EMSCRIPTEN__
#include "platform/device/WebDevices.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

// clang-format off
EM_JS(int, rg_web_has_vibrator, (), {
    return typeof navigator !== "undefined" && typeof navigator.vibrate === "function" ? 1 : 0;
});
// A new call replaces the vibration in progress, and 0 stops it.
EM_JS(void, rg_web_vibrate, (double ms), {
    try { navigator.vibrate(ms); } catch (e) { console.warn("vibration failed: " + e); }
});
EM_JS(void, rg_web_share, (const char* title, const char* body), {
    const t = UTF8ToString(title), text = UTF8ToString(body);
    const warn = (what) => (e) => console.warn(what + " failed: " + e);
    if (navigator.share) {
        navigator.share({title: t, text: text}).catch(warn("sharing"));
    } else if (navigator.clipboard && navigator.clipboard.writeText) {
        navigator.clipboard.writeText(text).catch(warn("copying to the clipboard"));
    } else {
        console.warn("this browser can neither share nor copy to the clipboard");
    }
});
// clang-format on

namespace rg {

WebVibrator::~WebVibrator() {
    if (Device() == this) SetDevice(nullptr);
    // During destruction this runs WebVibrator's own Cancel, silencing a pattern still in
    // progress.
    Cancel();
}

bool WebVibrator::HasVibrator() { return rg_web_has_vibrator() != 0; }

void WebVibrator::Vibrate(const std::vector<int64_t>& pattern, int repeat) {
    VibrationSchedule next(pattern, repeat);  // throws for a bad pattern, before anything changes
    played_.push_back(pattern);
    Cancel();
    // Without the browser call the pattern is still recorded, but nothing is scheduled.
    if (!HasVibrator()) return;
    schedule_ = std::move(next);
    startMs_ = emscripten_get_now();
    Update();
}

void WebVibrator::Cancel() {
    if (schedule_.Finished()) return;
    schedule_ = VibrationSchedule();
    rg_web_vibrate(0);
}

void WebVibrator::Update() {
    if (schedule_.Finished()) return;
    // The browser clock has fractions of a millisecond; they are dropped, and a negative
    // difference counts as 0.
    const auto elapsed = static_cast<int64_t>(std::max(0.0, emscripten_get_now() - startMs_));
    if (const auto step = schedule_.Advance(elapsed))
        rg_web_vibrate(step->on ? static_cast<double>(step->lengthMs) : 0);
}

WebShareSheet::~WebShareSheet() {
    if (Device() == this) SetDevice(nullptr);
}

void WebShareSheet::ShareText(const std::string& title, const std::string& subject, const std::string& body) {
    rg_web_share(title.c_str(), body.c_str());
    // Recorded as soon as it is handed over, even if the browser later refuses it.
    requests_.push_back({title, subject, body});
}

}  // namespace rg
#endif
