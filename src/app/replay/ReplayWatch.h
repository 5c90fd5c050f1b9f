#pragma once
// A game watched again: its replay played on a runtime of its own at the viewer's pace, with the
// playback controls over it. The watch shows the game up to its end (the game over that closed
// it, at the game's whole time) and a moment of what followed, then stands still with Replay and
// Close. The progress and the times are the game's own clock.
#include <memory>
#include <optional>
#include <string>

#include "app/AppOptions.h"
#include "app/replay/ReplayOverlay.h"
#include "app/replay/ReplayPace.h"
#include "replay/Replay.h"

class GameRuntime;
class ReplayPlayer;

namespace rg {
struct FrameInput;
}

class ReplayWatch {
public:
    // Recorded seconds shown after the game's end.
    static constexpr double kMomentAfterEnd = 1.5;

    // Null, with a message, when the options or settings cannot make a runtime. `gameMs` is the
    // game's time at its end; unknown, it is found by playing the replay through once beforehand.
    static std::unique_ptr<ReplayWatch> Create(const AppOptions& options, rg::replay::Replay replay,
                                               std::optional<int> gameMs, std::string& error);
    ~ReplayWatch();

    enum class Step { Watching, Left };
    // One frame of the viewer: `viewer` is the viewer's input, `viewerSeconds` the time since the
    // last frame; the recorded frames due are played.
    Step Frame(float viewerSeconds, const rg::FrameInput& viewer);
    // From the start again (the Replay control), at the speed chosen. False, with a message, when
    // no runtime could be made (the watch then stays ended).
    bool Replay(std::string& error);

    bool Ended() const { return pace_.Ended(); }
    bool QuitRequested() const;  // the window closed, or the replayed game quit
    ReplayOverlay::Progress Progress() const;
    GameRuntime& Runtime();
    ReplayPace& Pace() { return pace_; }
    ReplayOverlay& Overlay() { return *overlay_; }

private:
    ReplayWatch(AppOptions options, rg::replay::Replay replay, int gameMs);
    bool Begin(std::string& error);
    void PlayDueFrames(float viewerSeconds);

    AppOptions options_;
    rg::replay::Replay replay_;
    int gameMs_;
    ReplayPace pace_;
    std::unique_ptr<ReplayPlayer> player_;
    std::unique_ptr<ReplayOverlay> overlay_;
    bool endSeen_ = false;
};

// The game's time at the last game over of `replay`, played headless; nothing when it never ends.
std::optional<int> GameTimeAtEnd(const AppOptions& options, const rg::replay::Replay& replay, std::string& error);
