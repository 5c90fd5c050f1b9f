/*
 * Builds the replay controls as a scene of their own and turns the viewer's input into a new pace
 * or a command. The pause and speed buttons act on the shared ReplayPace directly, while leaving
 * and replaying are noted in `asked_`, which HandleInput clears first and returns last. Refresh
 * shows the progress and pace, and sets `ended_`, which decides the active buttons and whether a
 * space asks for a replay. Buttons are looked up by name, so the names used in the constructor,
 * Refresh and SetLabels must agree.
 */
#include "app/replay/ReplayOverlay.h"

#include <algorithm>
#include <cstdio>

#include "app/replay/ReplayPace.h"
#include "platform/Facades.h"
#include "platform/input/FrameInput.h"
#include "scene/Screens.h"

namespace {

// Reference pixels of the whole picture, origin bottom-left: the strip is the band under the
// game's picture, which is drawn smaller above it.
constexpr rg::UiRect kStrip{0, 0, rg::kReferenceWidth, ReplayOverlay::kBandHeight};
constexpr rg::UiRect kTime{60, 240, 960, 50};
constexpr rg::UiRect kBar{60, 210, 960, 22};
constexpr float kButtonY = 40, kButtonH = 130;
// These two share the row of the playing controls and span the bar's width, 60 to 1020, with a gap
// of 40. They overlap those controls, so Refresh keeps only one set active.
constexpr rg::UiRect kReplayButton{60, kButtonY, 460, kButtonH};
constexpr rg::UiRect kCloseButton{560, kButtonY, 460, kButtonH};

const rg::Color kTrack{1, 1, 1, 0.25f};

}  // namespace

ReplayOverlay::ReplayOverlay(ReplayPace& pace) : ReplayOverlay(pace, Labels{}) {}

ReplayOverlay::ReplayOverlay(ReplayPace& pace, const Labels& labels) : pace_(pace) {
    rg::GameObject& strip = scene_.CreateObject("ReplayStrip");
    // Must be set before the first MakeButton, which hangs its button on `strip_`.
    strip_ = &strip;
    strip.AddComponent<rg::RectTransform>().rect = kStrip;
    rg::Image& band = strip.AddComponent<rg::Image>();
    band.color = {0.07f, 0.08f, 0.11f, 1};
    band.shape = rg::ImageShape::Rect;
    band.raycastTarget = true;

    time_ = &MakeLabel(strip, kTime, Style::Small + 6);
    time_->alignment = rg::TextAlign::MiddleLeft;
    time_->color = Style::Caption;

    rg::GameObject& track = scene_.CreateObject("ReplayTrack", &strip);
    track.AddComponent<rg::RectTransform>().rect = kBar;
    rg::Image& trackImage = track.AddComponent<rg::Image>();
    trackImage.color = kTrack;
    trackImage.shape = rg::ImageShape::RoundedRect;
    trackImage.cornerRadius = kBar.h / 2;
    rg::GameObject& fill = scene_.CreateObject("ReplayProgress", &track);
    fill.AddComponent<rg::RectTransform>().rect = kBar;
    fill_ = &fill.AddComponent<rg::Image>();
    fill_->color = Style::Accent;
    fill_->shape = rg::ImageShape::Rect;
    fill_->fillMethod = rg::FillMethod::Horizontal;

    MakeButton("pause", {60, kButtonY, 220, kButtonH}, "\u275A\u275A").onClick.AddListener([this] {
        pace_.TogglePause();
    });
    // The speed buttons start at 320, 500 and 680. The last ends at 840, which leaves 20 before
    // the leave button.
    float x = 320;
    for (const int speed : {1, 2, 4}) {
        const std::string name = std::to_string(speed) + "x";
        MakeButton(name, {x, kButtonY, 160, kButtonH}, name).onClick.AddListener([this, speed] {
            pace_.SetSpeed(speed);
        });
        x += 180;
    }
    MakeButton("leave", {860, kButtonY, 160, kButtonH}, "\u2715").onClick.AddListener([this] {
        // Only notes the wish, so the caller acts on it after the UI pass has finished rather than
        // inside this callback.
        asked_ = Command::Leave;
    });
    MakeButton("replay", kReplayButton, "").onClick.AddListener([this] { asked_ = Command::Replay; });
    MakeButton("close", kCloseButton, "").onClick.AddListener([this] { asked_ = Command::Leave; });
    // Needs the buttons to exist already, since LabelOf follows the lookup without a null test.
    SetLabels(labels);
    Refresh({});
}

rg::Button& ReplayOverlay::MakeButton(const std::string& name, rg::UiRect r, const std::string& text) {
    rg::GameObject& o = scene_.CreateObject(name, strip_);
    o.AddComponent<rg::RectTransform>().rect = r;
    rg::Image& image = o.AddComponent<rg::Image>();
    image.color = Style::Secondary;
    image.shape = rg::ImageShape::RoundedRect;
    rg::Button& button = o.AddComponent<rg::Button>();
    // The label has to stay the button's first child, because LabelOf takes child 0.
    rg::Text& label = MakeLabel(o, r, Style::ButtonText);
    label.bold = true;
    label.text = text;
    return button;
}

rg::Text& ReplayOverlay::MakeLabel(rg::GameObject& parent, rg::UiRect r, float size) {
    rg::GameObject& o = scene_.CreateObject(parent.name + "Text", &parent);
    o.AddComponent<rg::RectTransform>().rect = r;
    rg::Text& text = o.AddComponent<rg::Text>();
    text.fontSize = size;
    return text;
}

// Does not ask whether the object is active, as Refresh must find hidden buttons to show them
// again. Gives null for a name without a button.
rg::Button* ReplayOverlay::Control(const std::string& name) {
    for (const auto& o : scene_.Objects())
        if (o->name == name)
            if (auto* button = o->GetComponent<rg::Button>()) return button;
    return nullptr;
}

ReplayOverlay::Command ReplayOverlay::HandleInput(const rg::FrameInput& viewer) {
    asked_ = Command::None;
    // The keys come first and a button pressed in the same step can still replace their command. A
    // typed space counts only after the end.
    if (pace_.HandleKeys(viewer)) asked_ = Command::Leave;
    else if (ended_)
        for (const std::string& typed : viewer.typed)
            if (typed.find(' ') != std::string::npos) asked_ = Command::Replay;
    rg::FrameInput& current = rg::Input::Current();
    // The current input is shared engine state. The UI pass sees the viewer's input there, and the
    // copy taken here is put back afterwards so that the watched game keeps its own.
    const rg::FrameInput game = current;
    current = viewer;
    ui_.ProcessInput(scene_, viewer, rg::Time::unscaledDeltaTime());
    current = game;
    return asked_;
}

void ReplayOverlay::Refresh(const Progress& progress) {
    ended_ = progress.ended;
    // Playing 30000 of 120000 ms fills 0.25 of the bar. A total of 0 gives an empty bar instead of
    // a division by zero.
    fill_->fillAmount =
        progress.totalMs > 0 ? std::clamp(static_cast<float>(progress.playedMs) / progress.totalMs, 0.0f, 1.0f) : 0;
    time_->text = Clock(progress.playedMs) + " / " + Clock(progress.totalMs);
    for (const char* name : {"pause", "1x", "2x", "4x", "leave"}) Control(name)->gameObject().SetActive(!ended_);
    for (const char* name : {"replay", "close"}) Control(name)->gameObject().SetActive(ended_);
    for (const int speed : {1, 2, 4})
        Control(std::to_string(speed) + "x")->gameObject().GetComponent<rg::Image>()->color =
            speed == pace_.Speed() ? Style::Primary : Style::Secondary;
    // The symbol shows what the next press does: play while paused, pause while running.
    LabelOf("pause").text = pace_.Paused() ? "\u25B6" : "\u275A\u275A";
}

void ReplayOverlay::SetLabels(const Labels& labels) {
    LabelOf("replay").text = "\u21BB " + labels.replay;
    LabelOf("close").text = labels.close;
}

rg::Text& ReplayOverlay::LabelOf(const std::string& control) {
    return *Control(control)->gameObject().transform.Children()[0]->GetComponent<rg::Text>();
}

// Cuts down to tenths without rounding: 83456 ms is 834 tenths, shown as 1:23.4. Negative times
// show as zero, and minutes run on past 59, so an hour reads 60:00.0.
std::string ReplayOverlay::Clock(int ms) {
    const long long tenths = ms > 0 ? ms / 100 : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld.%lld", tenths / 600, tenths / 10 % 60, tenths % 10);
    return text;
}
