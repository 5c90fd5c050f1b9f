#include "app/replay/ReplayWatch.h"

#include "app/replay/ReplayPlayback.h"
#include "app/runtime/GameRuntime.h"
#include "platform/input/FrameInput.h"

namespace {

// The runtime of a replay: built as the recorded scene load had it, keeping no replay of its own.
AppOptions PlaybackOptions(const AppOptions& options) {
    AppOptions o = options;
    o.deferAudioDevice = false;
    o.canWatchLastGame = false;
    o.verifySeed.reset();
    o.replayOutFile.clear();  // watching writes no replay file
    if (o.replayFile.empty()) o.replayFile = "(watched)";
    return o;
}

}  // namespace

std::optional<int> GameTimeAtEnd(const AppOptions& options, const rg::replay::Replay& replay, std::string& error) {
    AppOptions o = PlaybackOptions(options);
    o.headless = true;  // silent, and gone before the watch's own runtime is made
    auto player = ReplayPlayer::Create(o, replay, error);
    if (!player) return std::nullopt;
    std::optional<int> end;
    while (!player->Ended()) {
        player->PlayFrame();
        if (player->Runtime().GameOver()) end = player->Runtime().GameMilliseconds();
    }
    return end;
}

std::unique_ptr<ReplayWatch> ReplayWatch::Create(const AppOptions& options, rg::replay::Replay replay,
                                                 std::optional<int> gameMs, std::string& error) {
    if (!gameMs) {
        std::string scanError;
        gameMs = GameTimeAtEnd(options, replay, scanError);
        if (!scanError.empty()) {
            error = scanError;
            return nullptr;
        }
    }
    // A replay that never reaches its game over is shown to its last frame.
    std::unique_ptr<ReplayWatch> watch(
        new ReplayWatch(PlaybackOptions(options), std::move(replay), gameMs.value_or(-1)));
    if (!watch->Begin(error)) return nullptr;
    return watch;
}

ReplayWatch::ReplayWatch(AppOptions options, rg::replay::Replay replay, int gameMs)
    : options_(std::move(options)), replay_(std::move(replay)), gameMs_(gameMs), pace_(replay_) {}

ReplayWatch::~ReplayWatch() = default;

bool ReplayWatch::Begin(std::string& error) {
    player_.reset();  // one game runtime at a time
    player_ = ReplayPlayer::Create(options_, replay_, error);
    if (!player_) return false;
    if (!overlay_) overlay_ = std::make_unique<ReplayOverlay>(pace_);
    overlay_->Refresh(Progress());
    return true;
}

bool ReplayWatch::Replay(std::string& error) {
    pace_.Rewind();
    endSeen_ = false;
    if (Begin(error)) return true;
    pace_.EndAfter(0);
    return false;
}

ReplayWatch::Step ReplayWatch::Frame(float viewerSeconds, const rg::FrameInput& viewer) {
    switch (overlay_->HandleInput(viewer)) {
        case ReplayOverlay::Command::Leave: return Step::Left;
        case ReplayOverlay::Command::Replay:
            if (std::string error; !Replay(error)) return Step::Left;
            break;
        case ReplayOverlay::Command::None: break;
    }
    const bool wasEnded = Ended();
    PlayDueFrames(viewerSeconds);
    if (Ended() && !wasEnded)  // the game's own words for them, now that its scene has started
        overlay_->SetLabels(
            {player_->Runtime().Text("BtnVeureRepeticio"), player_->Runtime().Text("BtnTancarPuntuacions")});
    overlay_->Refresh(Progress());
    return Step::Watching;
}

void ReplayWatch::PlayDueFrames(float viewerSeconds) {
    for (size_t n = pace_.Advance(viewerSeconds); n > 0 && !player_->Ended(); --n) {
        player_->PlayFrame();
        // The game's end: over at its whole time (a game continued after a video is over twice).
        if (!endSeen_ && gameMs_ >= 0 && player_->Runtime().GameOver() &&
            player_->Runtime().GameMilliseconds() >= gameMs_) {
            endSeen_ = true;
            pace_.EndAfter(kMomentAfterEnd);
        }
    }
    if (player_->Ended()) pace_.EndAfter(0);
}

bool ReplayWatch::QuitRequested() const { return player_->Runtime().QuitRequested(); }

ReplayOverlay::Progress ReplayWatch::Progress() const {
    const int played = player_->Runtime().GameMilliseconds();
    return {played, gameMs_ >= 0 ? gameMs_ : played, Ended()};
}

GameRuntime& ReplayWatch::Runtime() { return player_->Runtime(); }
