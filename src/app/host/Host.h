#pragma once
// The step the window's loop and the page's frame both run: the host owns either a game being
// played or a game being watched again (ReplayWatch), one real-time ledger and its cap, and
// hands back what to draw. A game played that asks to watch a replay gives way to the watch;
// leaving the watch starts a new run at the main menu (the Top 100's verified board open again
// after a verified row's game), or ends the program when the watch was all it had to do. A run
// asked to watch one verified entry (the page's ?watch=ID) fetches it as soon as the board answers.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/AppOptions.h"
#include "app/host/RealTimeLedger.h"
#include "replay/Replay.h"

class GameRuntime;
class ReplayWatch;

namespace rg {
class Scene;
class UiFocus;
class FrameRenderer;
}  // namespace rg

// What a host step leaves on screen: the game's scene, and over it the watch's controls.
struct HostFrame {
    rg::Scene* game = nullptr;  // null: nothing to draw this step (a runtime just made)
    const rg::Scene* overlay = nullptr;
    bool textInput = false;  // typed text wanted (a focused input field; the watch's keys)
    // The keyboard focus drawn over each scene: the game's, or the replay controls' own.
    const rg::UiFocus* gameFocus = nullptr;
    const rg::UiFocus* overlayFocus = nullptr;
    // The share of the picture's height at its bottom that is the overlay's own band: the game
    // is drawn smaller above it.
    float overlayBand = 0;
};

class Host {
public:
    // A run that plays, from the options' mode.
    static std::unique_ptr<Host> Play(const AppOptions& options, std::string& error);
    // A replay watched on its own (`--replay FILE`); leaving it ends the run.
    static std::unique_ptr<Host> Watch(const AppOptions& options, rg::replay::Replay replay, std::string& error);
    ~Host();

    // One step after `measuredSeconds` of real time: the input gathered since the last step goes
    // to the game, or to the watch's controls.
    HostFrame Step(float measuredSeconds);
    // What is on screen now, without a step.
    HostFrame Shown();

    bool Ended() const;  // the program quits (or the watch it was made for was left)
    GameRuntime* Playing() { return runtime_.get(); }
    ReplayWatch* Watching() { return watch_.get(); }
    // Counts the game runtimes made: whatever holds on to the one played must look again when
    // this changes.
    uint64_t Runs() const { return runs_; }

private:
    explicit Host(const AppOptions& options);
    bool StartPlaying(const AppOptions& options, std::string& error);
    void PlayStep(float measuredSeconds);
    void WatchStep(float measuredSeconds);
    // The entry the options ask to watch, fetched once the verified board is offered.
    void AskForTheEntryToWatch();
    void BackToMenu();

    AppOptions options_;
    std::unique_ptr<GameRuntime> runtime_;
    std::unique_ptr<ReplayWatch> watch_;
    RealTimeLedger ledger_;
    bool watchOnly_ = false;
    bool backToTop_ = false;  // the game watched is a verified row's
    uint64_t runs_ = 0;
};

// Draws a host frame into the drawable area `w` x `h`; `clock` drives blinking (the caret).
void DrawHostFrame(rg::FrameRenderer& renderer, const HostFrame& frame, int w, int h, double clock);
