/*
 * Runs either a game or the watching of a replay, never both at once, and tells the caller what to
 * draw. Step gives the measured time to whichever of the two exists. When the runtime hands over a
 * replay, that run is destroyed and a watch takes its place; when the watch ends, a new run starts
 * at the menu, unless the host was made only to watch. Callers check Ended to know when to stop.
 */
#include "app/host/Host.h"

#include "app/replay/ReplayPlayback.h"
#include "app/replay/ReplayWatch.h"
#include "app/runtime/GameRuntime.h"
#include "platform/Facades.h"
#include "platform/input/FrameInput.h"
#include "platform/render/FrameRenderer.h"
#include "scores/VerifiedBoard.h"

std::unique_ptr<Host> Host::Play(const AppOptions& options, std::string& error) {
    std::unique_ptr<Host> host(new Host(options));
    if (!host->StartPlaying(options, error)) return nullptr;
    return host;
}

std::unique_ptr<Host> Host::Watch(const AppOptions& options, rg::replay::Replay replay, std::string& error) {
    std::unique_ptr<Host> host(new Host(options));
    host->watchOnly_ = true;
    host->watch_ = ReplayWatch::Create(options, std::move(replay), std::nullopt, error);
    if (!host->watch_) return nullptr;
    return host;
}

Host::Host(const AppOptions& options) : options_(options) {}

Host::~Host() = default;

bool Host::StartPlaying(const AppOptions& options, std::string& error) {
    runtime_ = GameRuntime::Create(options, error);
    ledger_ = {};
    // Counted even when creation failed, so Step still notices that the run changed.
    ++runs_;
    return runtime_ != nullptr;
}

HostFrame Host::Step(float measuredSeconds) {
    const uint64_t runs = runs_;
    const bool watching = watch_ != nullptr;
    if (watch_) WatchStep(measuredSeconds);
    else if (runtime_) PlayStep(measuredSeconds);
    // Both tests are needed. If a watch cannot be created, PlayStep goes straight back to the
    // menu: `watching` is false before and after, and only the run count shows the change.
    if (runs != runs_ || watching != (watch_ != nullptr)) return {};  // a new runtime has had no frame yet
    return Shown();
}

HostFrame Host::Shown() {
    if (watch_) {
        HostFrame frame{&watch_->Runtime().Engine().GetScene(), &watch_->Overlay().GetScene(), true, nullptr,
                        &watch_->Overlay().KeyFocus()};
        frame.overlayBand = ReplayOverlay::kBandShare;
        return frame;
    }
    if (runtime_)
        return {&runtime_->Engine().GetScene(), nullptr, runtime_->Engine().Layout().inputFocused,
                &runtime_->Engine().KeyFocus(), nullptr};
    return {};
}

bool Host::Ended() const {
    if (watch_) return watch_->QuitRequested();
    // Having no runtime counts as ended, which covers a failed return to the menu and a watch-only
    // host whose watch is over.
    return !runtime_ || runtime_->QuitRequested();
}

void Host::PlayStep(float measuredSeconds) {
    runtime_->Frame(ledger_.FrameSeconds(measuredSeconds, rg::Time::timeScale(), runtime_->Recorder().GamesBegun()));
    AskForTheEntryToWatch();
    std::optional<WatchRequest> request = TakeReplayToWatch(*runtime_);
    if (!request) return;
    runtime_.reset();  // this run ends here; a new one begins at the main menu after the watch
    // Kept in the host because the request is gone by the time the watch ends and BackToMenu reads
    // it.
    backToTop_ = request->fromTop;
    rg::Log::Info("Watching the game: Space pauses, 1, 2 and 4 set the speed, Escape leaves");
    std::string error;
    watch_ = ReplayWatch::Create(options_, std::move(request->game), request->gameMs, error);
    if (watch_) return;
    rg::Log::Warning("The game cannot be played again: " + error);
    BackToMenu();
}

void Host::AskForTheEntryToWatch() {
    VerifiedBoard* verified = runtime_->Verified();
    // Called after each played frame; until the board offers its service this returns and keeps
    // the entry for a later frame.
    if (options_.watchEntry.empty() || !verified || !verified->Offered()) return;
    rg::Log::Info("Fetching the verified game " + options_.watchEntry + " to watch it");
    verified->Watch(options_.watchEntry);
    options_.watchEntry.clear();  // asked once: the runs after the watch start at the menu
}

void Host::WatchStep(float measuredSeconds) {
    if (watch_->Frame(RealTimeLedger::Capped(measuredSeconds), rg::Input::TakePending()) == ReplayWatch::Step::Watching)
        return;
    watch_.reset();
    if (!watchOnly_) BackToMenu();
}

void Host::BackToMenu() {
    // Changes go to a copy, so a later watch is still created with the host's own mode and audio
    // settings.
    AppOptions menu = options_;
    menu.mode = "menu";
    menu.daily = false;  // the day's game was started by the first run; this one is the player's menu
    menu.deferAudioDevice = false;
    if (std::string error; !StartPlaying(menu, error)) {
        rg::Log::Error("The game cannot go on: " + error);
        return;
    }
    if (backToTop_) ReturnToVerifiedTop(*runtime_);
}

void DrawHostFrame(rg::FrameRenderer& renderer, const HostFrame& frame, int w, int h, double clock) {
    // Step returns an empty frame right after a switch; nothing is drawn for it.
    if (!frame.game) return;
    renderer.Draw(*frame.game, frame.gameFocus, w, h, clock, frame.overlayBand);
    if (frame.overlay) renderer.DrawOver(*frame.overlay, frame.overlayFocus, clock);
}
