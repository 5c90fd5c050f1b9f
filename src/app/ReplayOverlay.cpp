/*
 * Builds the playback controls once, in the constructor, and then keeps them in step with the
 * shared ReplayPace. Key presses and button clicks change the pace or set the leave flag; Refresh
 * copies the pace back into the texts, the bar and the colours. Nothing about the playback is
 * stored here but the wish to leave.
 */
#include "app/ReplayOverlay.h"

#include <cmath>
#include <cstdio>

#include "app/ReplayPace.h"
#include "platform/input/Input.h"
#include "scene/Screens.h"

namespace {

// Reference pixels, origin bottom-left: the strip between the banner's bottom edge and the HUD's
// cube bar.
constexpr rg::UiRect kStrip{0, 20, 1080, 290};
// The time and the bar share a left edge and a width, leaving 60 pixels on each side of the 1080
// wide strip.
constexpr rg::UiRect kTime{60, 235, 960, 50};
constexpr rg::UiRect kBar{60, 205, 960, 22};
constexpr float kButtonY = 45, kButtonH = 130;

const rg::Color kTrack{1, 1, 1, 0.25f};

}  // namespace

ReplayOverlay::ReplayOverlay(ReplayPace& pace) : pace_(pace) {
    rg::GameObject& strip = scene_.CreateObject("ReplayStrip");
    // Set before any MakeButton call, which uses it as the parent of the button.
    strip_ = &strip;
    strip.AddComponent<rg::RectTransform>().rect = kStrip;
    rg::Image& band = strip.AddComponent<rg::Image>();
    band.color = {0, 0, 0, 0.55f};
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
    // The fill covers the whole track; fillAmount decides how much of it shows, from 0 to 1.
    fill.AddComponent<rg::RectTransform>().rect = kBar;
    fill_ = &fill.AddComponent<rg::Image>();
    fill_->color = Style::Accent;
    fill_->shape = rg::ImageShape::Rect;
    fill_->fillMethod = rg::FillMethod::Horizontal;

    MakeButton("pause", {60, kButtonY, 220, kButtonH}).onClick.AddListener([this] { pace_.TogglePause(); });
    // The speed buttons start at 320, 500 and 680. Each is 160 wide with a gap of 20, so the last
    // ends at 840, just before the leave button at 860.
    float x = 320;
    for (const int speed : {1, 2, 4}) {
        MakeButton(std::to_string(speed) + "x", {x, kButtonY, 160, kButtonH}).onClick.AddListener([this, speed] {
            pace_.SetSpeed(speed);
        });
        x += 180;
    }
    MakeButton("leave", {860, kButtonY, 160, kButtonH}).onClick.AddListener([this] { leave_ = true; });
    Refresh();
}

rg::Button& ReplayOverlay::MakeButton(const std::string& name, rg::UiRect r) {
    rg::GameObject& o = scene_.CreateObject(name, strip_);
    o.AddComponent<rg::RectTransform>().rect = r;
    rg::Image& image = o.AddComponent<rg::Image>();
    image.color = Style::Secondary;
    image.shape = rg::ImageShape::RoundedRect;
    rg::Button& button = o.AddComponent<rg::Button>();
    // The label must stay the button's first child, because Refresh reaches the pause label as
    // Children()[0].
    rg::Text& label = MakeLabel(o, r, Style::ButtonText);
    label.bold = true;
    label.text = name == "pause" ? "\u275A\u275A" : name == "leave" ? "\u2715" : name;
    return button;
}

rg::Text& ReplayOverlay::MakeLabel(rg::GameObject& parent, rg::UiRect r, float size) {
    rg::GameObject& o = scene_.CreateObject(parent.name + "Text", &parent);
    o.AddComponent<rg::RectTransform>().rect = r;
    rg::Text& text = o.AddComponent<rg::Text>();
    text.fontSize = size;
    return text;
}

rg::Button* ReplayOverlay::Control(const std::string& name) {
    // Both the name and a Button component must match, so the strip, the track and the labels are
    // never returned.
    for (const auto& o : scene_.Objects())
        if (o->name == name)
            if (auto* button = o->GetComponent<rg::Button>()) return button;
    return nullptr;
}

bool ReplayOverlay::HandleInput(const rg::FrameInput& viewer) {
    // The flag is never cleared, so once the viewer asks to leave, every later call returns true
    // too.
    if (pace_.HandleKeys(viewer)) leave_ = true;
    rg::FrameInput& current = rg::Input::Current();
    // A copy, not a reference, since the next line overwrites the current input. The viewer's
    // input stands in only while the controls are processed; without putting the game's back, the
    // replayed game could read the viewer's clicks.
    const rg::FrameInput game = current;
    current = viewer;
    ui_.ProcessInput(scene_, viewer);
    current = game;
    // Shows the effect of a key or click at once, in the same call.
    Refresh();
    return leave_;
}

void ReplayOverlay::Refresh() {
    fill_->fillAmount = pace_.Progress();
    time_->text = Clock(pace_.PlayedSeconds()) + " / " + Clock(pace_.TotalSeconds());
    // These names must match the ones the constructor makes from the same speeds. At speed 2, "2x"
    // gets the primary colour and the other two the secondary.
    for (const int speed : {1, 2, 4})
        if (rg::Button* b = Control(std::to_string(speed) + "x"))
            b->gameObject().GetComponent<rg::Image>()->color =
                speed == pace_.Speed() ? Style::Primary : Style::Secondary;
    if (rg::Button* pause = Control("pause")) {
        pause->interactable = !pace_.Ended();
        rg::Text* label = pause->gameObject().transform.Children()[0]->GetComponent<rg::Text>();
        // The play sign shows when paused and also at the end, where the button is disabled as
        // well.
        label->text = pace_.Paused() || pace_.Ended() ? "\u25B6" : "\u275A\u275A";
        pause->gameObject().GetComponent<rg::Image>()->color = pace_.Ended() ? Style::Quiet : Style::Secondary;
    }
}

std::string ReplayOverlay::Clock(double seconds) {
    // Fractions are dropped, and a negative, infinite or NaN time becomes 0, as converting the
    // last two to an integer is undefined.
    const long long whole = std::isfinite(seconds) && seconds > 0 ? static_cast<long long>(seconds) : 0;
    char text[32];
    // Minutes do not roll over into hours: 125.9 gives "2:05" and 3700 gives "61:40".
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}
