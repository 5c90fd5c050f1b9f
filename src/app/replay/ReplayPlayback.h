#pragma once
// Plays a replay: the game is built as it was at the recorded scene load, and every recorded
// frame runs with its frame time and input. Headless, one dump is printed when it ends. With a
// seed to verify, a replay that was not played with that seed, that used a test aid, or that a
// different build recorded is refused with its reason.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "app/AppOptions.h"
#include "replay/Replay.h"

class GameRuntime;

int RunHeadlessReplay(const AppOptions& options);

// A game a watching program is asked to play: the last game (the game-over screen's Replay) or a
// verified row's downloaded game (the Top 100), with its time at its end when known.
struct WatchRequest {
    rg::replay::Replay game;
    std::optional<int> gameMs;
    bool fromTop = false;
};
// The game asked for after a frame of `runtime`; nothing when none is asked, or the download is
// not a replay (logged).
std::optional<WatchRequest> TakeReplayToWatch(GameRuntime& runtime);
// After watching a verified row: the new run's menu opens the Top 100 on the verified board.
void ReturnToVerifiedTop(GameRuntime& runtime);

// A replay played on a runtime of its own, one recorded frame at a time.
class ReplayPlayer {
public:
    // Null, with a message, when the options or settings cannot make a runtime.
    static std::unique_ptr<ReplayPlayer> Create(const AppOptions& options, rg::replay::Replay replay,
                                                std::string& error);
    ~ReplayPlayer();

    // The next recorded frame: the driver's events before it, then the frame with its time and input.
    void PlayFrame();
    bool Ended() const;  // every frame played, or the game quit
    size_t FramesPlayed() const { return next_; }
    const rg::replay::Replay& Recording() const { return replay_; }
    GameRuntime& Runtime() { return *runtime_; }

private:
    ReplayPlayer() = default;
    rg::replay::Replay replay_;
    std::unique_ptr<GameRuntime> runtime_;
    uint64_t firstObject_ = 0;
    size_t next_ = 0;
};
