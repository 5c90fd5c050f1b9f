#pragma once
// The playback controls drawn over a replay: the played and the recorded time, a progress bar,
// pause / resume, 1x 2x 4x and leave, in the strip below the game's HUD. They live in a scene of
// their own, so the replayed game's scene stays as it was recorded, and only the viewer's input
// reaches them.
#include <string>

#include "platform/core/Scene.h"
#include "platform/ui/UiSystem.h"

class ReplayPace;

namespace rg {
struct FrameInput;
}

class ReplayOverlay {
public:
    explicit ReplayOverlay(ReplayPace& pace);

    // The viewer's input of a window frame: keys and clicks on the controls. True when the viewer
    // asks to leave.
    bool HandleInput(const rg::FrameInput& viewer);
    // Shows the pace as it is now: times, progress, the chosen speed, paused or playing.
    void Refresh();

    const rg::Scene& GetScene() const { return scene_; }
    // The controls by name ("pause", "1x", "2x", "4x", "leave"), for tests; null for another name.
    rg::Button* Control(const std::string& name);

    // "m:ss" of whole seconds, as the time label shows them.
    static std::string Clock(double seconds);
    // The keyboard focus among the controls.
    const rg::UiFocus& KeyFocus() const { return ui_.KeyFocus(); }

private:
    rg::Button& MakeButton(const std::string& name, rg::UiRect r);
    rg::Text& MakeLabel(rg::GameObject& parent, rg::UiRect r, float size);

    ReplayPace& pace_;
    rg::Scene scene_;
    rg::UiSystem ui_;
    rg::GameObject* strip_ = nullptr;
    rg::Image* fill_ = nullptr;
    rg::Text* time_ = nullptr;
    bool leave_ = false;
};
