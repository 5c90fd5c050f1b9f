#pragma once
// The playback controls drawn over a replay: the game's time played and its whole time, a
// progress bar, pause / resume, 1x 2x 4x and leave, in a band of their own at the bottom of the
// picture, under the game's picture drawn smaller (HostFrame::overlayBand); once the game has been
// shown to its end, Replay and Close. They live in a scene of
// their own, so the replayed game's scene stays as it was recorded, and only the viewer's input
// reaches them.
#include <string>

#include "platform/core/Scene.h"
#include "platform/ui/UiSystem.h"
#include "platform/window/Letterbox.h"

class ReplayPace;

namespace rg {
struct FrameInput;
}

class ReplayOverlay {
public:
    // The texts of the ended state's buttons, in the game's language.
    struct Labels {
        std::string replay = "Replay";
        std::string close = "Close";
    };
    // Where the watch stands, in the game's own time.
    struct Progress {
        int playedMs = 0;
        int totalMs = 0;
        bool ended = false;  // the game and the moment after it were shown
    };
    enum class Command { None, Leave, Replay };
    // The controls' band at the bottom of the picture, in reference pixels, and as a share of the
    // picture's height.
    static constexpr float kBandHeight = 300;
    static constexpr float kBandShare = kBandHeight / rg::kReferenceHeight;

    ReplayOverlay(ReplayPace& pace, const Labels& labels);
    explicit ReplayOverlay(ReplayPace& pace);  // the English labels, until SetLabels

    // The viewer's input of a window frame: keys and clicks on the controls; what the viewer asks
    // for besides the pace.
    Command HandleInput(const rg::FrameInput& viewer);
    // Shows the watch as it is now: times, progress, the chosen speed, paused, playing or ended.
    void Refresh(const Progress& progress);
    void SetLabels(const Labels& labels);

    const rg::Scene& GetScene() const { return scene_; }
    // The controls by name ("pause", "1x", "2x", "4x", "leave"; ended: "replay", "close"), for
    // tests; null for another name.
    rg::Button* Control(const std::string& name);

    // "m:ss.t" of whole tenths of a second, as the time label shows them.
    static std::string Clock(int ms);
    // The keyboard focus among the controls.
    const rg::UiFocus& KeyFocus() const { return ui_.KeyFocus(); }

private:
    rg::Button& MakeButton(const std::string& name, rg::UiRect r, const std::string& label);
    rg::Text& LabelOf(const std::string& control);
    rg::Text& MakeLabel(rg::GameObject& parent, rg::UiRect r, float size);

    ReplayPace& pace_;
    rg::Scene scene_;
    rg::UiSystem ui_;
    rg::GameObject* strip_ = nullptr;
    rg::Image* fill_ = nullptr;
    rg::Text* time_ = nullptr;
    bool ended_ = false;
    Command asked_ = Command::None;
};
