/*
 * Plays a recorded game in an open window, or renders one still picture of it. Each turn of the
 * loop takes the input, asks the pace how many frames the elapsed time is worth, plays them on the
 * player's runtime, then draws the scene with the overlay on top. The pace is shared: the overlay
 * is built on it and the loop advances it.
 */
#include "app/WindowedReplay.h"

#include <algorithm>
#include <chrono>

#include "app/FramePacing.h"
#include "app/GameRuntime.h"
#include "app/ReplayOverlay.h"
#include "app/ReplayPace.h"
#include "app/ReplayPlayback.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/render/FrameRenderer.h"
#include "platform/window/Window.h"

namespace {

// Caps the real time one turn of the loop accounts for: after a 2 s stall the replay moves on by
// 1/3 s instead of leaping ahead.
constexpr float kMaxFrameSeconds = 1.0f / 3.0f;

// The runtime of a replay: built as the recorded scene load had it, keeping no replay of its own.
AppOptions PlaybackOptions(const AppOptions& options) {
    AppOptions o = options;
    o.headless = false;
    o.deferAudioDevice = false;
    o.canWatchLastGame = false;
    o.verifySeed.reset();
    o.replayOutFile.clear();  // watching writes no replay file
    // A replay handed over in memory may come with no file name; the placeholder keeps replayFile
    // from being empty in the runtime's options.
    if (o.replayFile.empty()) o.replayFile = "(the last game)";
    return o;
}

bool TakeScreenshot(ReplayPlayer& player, ReplayPace& pace, ReplayOverlay& overlay, rg::Window& window,
                    rg::FrameRenderer& renderer, const std::string& file, std::string& error) {
    pace.SetSpeed(2);
    // Time is fed in steps of 1/60 s without waiting on a clock, and Ended() stops the loop if the
    // recording runs out first.
    while (pace.Progress() < 0.5f && !player.Ended())
        for (size_t n = pace.Advance(1.0f / 60); n > 0; --n) player.PlayFrame();
    pace.TogglePause();
    overlay.Refresh();
    int w = 0, h = 0;
    window.DrawableSize(w, h);
    renderer.Draw(player.Runtime().Engine().GetScene(), nullptr, w, h, 0);
    renderer.DrawOver(overlay.GetScene(), &overlay.KeyFocus(), 0);
    const rg::PixelRect picture = renderer.Picture();
    return rg::WritePng(file, picture.w, picture.h, renderer.ReadPicture(), error);
}

}  // namespace

WatchEnd WatchInWindow(rg::Window& window, rg::FrameRenderer& renderer, const AppOptions& options,
                       rg::replay::Replay replay, std::string& error) {
    auto player = ReplayPlayer::Create(PlaybackOptions(options), std::move(replay), error);
    if (!player) return WatchEnd::Failed;
    ReplayPace pace(player->Recording());
    ReplayOverlay overlay(pace);
    if (!options.screenshotFile.empty())
        return TakeScreenshot(*player, pace, overlay, window, renderer, options.screenshotFile, error)
                   ? WatchEnd::Left
                   : WatchEnd::Failed;

    window.SetTextInput(true);  // Space and the digits arrive as typed text
    rg::Input::TakePending();   // what the window gathered before is not the viewer's
    Pacer pacer(PacedFrameRate(false, options.fps, window.SwapWaitsForDisplay()));
    using Clock = std::chrono::steady_clock;
    Clock::time_point last = Clock::now();
    rg::Scene& scene = player->Runtime().Engine().GetScene();
    while (true) {
        window.PollEvents(true);
        if (player->Runtime().QuitRequested()) return WatchEnd::Quit;
        if (overlay.HandleInput(rg::Input::TakePending())) return WatchEnd::Left;
        const Clock::time_point now = Clock::now();
        const float dt = std::min(std::chrono::duration<float>(now - last).count(), kMaxFrameSeconds);
        last = now;
        // One turn may play no frame or several. The recording can end partway through the batch,
        // so Ended() is checked before each frame.
        for (size_t n = pace.Advance(dt); n > 0 && !player->Ended(); --n) player->PlayFrame();
        if (player->Runtime().QuitRequested()) return WatchEnd::Quit;  // the replayed game left
        overlay.Refresh();
        int w = 0, h = 0;
        window.DrawableSize(w, h);
        renderer.Draw(scene, nullptr, w, h, rg::Time::realtimeSinceStartup());
        renderer.DrawOver(overlay.GetScene(), &overlay.KeyFocus(), rg::Time::realtimeSinceStartup());
        window.SwapBuffers();
        pacer.Wait();
    }
}
