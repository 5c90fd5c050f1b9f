/*
 * Plays recorded games back through a GameRuntime, either straight to a printed dump or for a
 * watching window. ReplayPlayer owns the recording and the runtime built from its header; a frame
 * first gets its recorded events, then runs with its recorded time and input. RunHeadlessReplay
 * loops over that, with or without verification, while TakeReplayToWatch picks the game a window
 * should show next.
 */
#include "app/replay/ReplayPlayback.h"

#include <iostream>

#include <nlohmann/json.hpp>

#include "app/driver/DriverAids.h"
#include "app/dump/Dump.h"
#include "app/replay/GameRecorder.h"
#include "app/replay/ReplayVerification.h"
#include "app/runtime/GameRuntime.h"
#include "game/ControladorJoc.h"
#include "platform/Facades.h"
#include "replay/ReplayFile.h"
#include "scores/VerifiedBoard.h"
#include "screen/DadesPantalla.h"

namespace {

// The driver's between-frame events, applied as the script applied them (and kept again when the
// replay is recorded while it plays).
void ApplyBeforeFrame(const rg::replay::Frame& frame, GameRecorder& recorder) {
    using Kind = rg::replay::Event::Kind;
    for (const rg::replay::Event& e : frame.events) {
        std::string error;
        bool ok = true;
        if (e.kind == Kind::SetText) ok = DriverAids::SetInputText(e.name, e.text, error);
        else if (e.kind == Kind::PlaceBall)
            ok = DriverAids::PlaceBall(e.values[0], e.values[1], e.values[2], e.values[3], error);
        else if (e.kind == Kind::PlacePickup) ok = DriverAids::PlacePickup(e.name, e.values[0], e.values[1], error);
        else continue;
        // The event is noted even when applying it failed, so a recording made during playback
        // holds the same events as the one being played.
        recorder.NoteBeforeFrame(e);
        if (!ok) std::cerr << "rollguard: replay: " << error << "\n";
    }
}

}  // namespace

int RunHeadlessReplay(const AppOptions& options) {
    std::string error;
    const auto replay = rg::replay::ReadFile(options.replayFile, error);
    if (!replay) {
        std::cerr << "rollguard: " << error << "\n";
        // The exit code is 2 when the file cannot be read or no runtime can be made, and 3 when
        // verification refuses the replay.
        return 2;
    }
    // The header is checked before a runtime is built, so a replay refused here is never played.
    if (options.verifySeed) {
        if (const std::string refusal = VerifyRefusal(*replay, *options.verifySeed); !refusal.empty()) {
            std::cerr << "rollguard: " << refusal << "\n";
            return 3;
        }
    }
    auto player = ReplayPlayer::Create(options, std::move(*replay), error);
    if (!player) {
        std::cerr << "rollguard: " << error << "\n";
        return 2;
    }
    if (!options.verifySeed) {
        while (!player->Ended()) player->PlayFrame();
        std::cout << Dump::Build().dump() << "\n" << std::flush;
        return 0;
    }
    const VerifiedPlay play = PlayVerifying(*player);
    if (!play.refusal.empty()) {
        std::cerr << "rollguard: " << play.refusal << "\n";
        return 3;
    }
    std::cout << play.dump.dump() << "\n" << std::flush;
    return 0;
}

// The last game is asked about first; when that request is there but no game over was recorded,
// the verified board is not asked in this call.
std::optional<WatchRequest> TakeReplayToWatch(GameRuntime& runtime) {
    if (rg::Application::TakeWatchLastGameRequest()) {
        if (!runtime.Recorder().LastGameOver()) return std::nullopt;
        // The recording goes on past the game over: the watch shows a moment of what followed.
        return WatchRequest{runtime.Recorder().Current(), runtime.GameMilliseconds(), false};
    }
    VerifiedBoard* verified = runtime.Verified();
    const std::optional<std::string> bytes = verified ? verified->TakeReplayToWatch() : std::nullopt;
    if (!bytes) return std::nullopt;
    std::string error;
    std::optional<rg::replay::Replay> game =
        rg::replay::Decode({reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()}, error);
    if (!game) {
        rg::Log::Warning("The verified game cannot be watched: " + error);
        return std::nullopt;
    }
    // The board cannot be null here, because the bytes come only from an existing one.
    return WatchRequest{std::move(*game), verified->WatchedTimeMs(), true};
}

void ReturnToVerifiedTop(GameRuntime& runtime) {
    if (!runtime.Verified()) return;
    runtime.Frame(1.0f / 60.0f);  // the menu's first frame, then its Top 100
    runtime.Verified()->ShowWhenOffered();
    if (ControladorJoc* cj = ControladorJoc::OfScene(); cj && cj->dp) cj->dp->ObrirPuntuacions();
}

std::unique_ptr<ReplayPlayer> ReplayPlayer::Create(const AppOptions& options, rg::replay::Replay replay,
                                                   std::string& error) {
    std::unique_ptr<ReplayPlayer> player(new ReplayPlayer());
    // The replay moves in before the runtime is made, because Create is given the address of the
    // header the player now holds.
    player->replay_ = std::move(replay);
    player->runtime_ = GameRuntime::Create(options, error, &player->replay_.header);
    if (!player->runtime_) return nullptr;
    // Read after the runtime has built its first scene; ToFrameInput needs it for the recorded
    // frames.
    player->firstObject_ = player->runtime_->Recorder().FirstObject();
    return player;
}

ReplayPlayer::~ReplayPlayer() = default;

bool ReplayPlayer::Ended() const { return next_ >= replay_.frames.size() || runtime_->QuitRequested(); }

void ReplayPlayer::PlayFrame() {
    if (Ended()) return;
    // The position moves on before the frame runs, so FramesPlayed already counts this frame while
    // the game plays it.
    const rg::replay::Frame& frame = replay_.frames[next_++];
    ApplyBeforeFrame(frame, runtime_->Recorder());
    runtime_->Frame(frame.dt, GameRecorder::ToFrameInput(frame, firstObject_));
}
