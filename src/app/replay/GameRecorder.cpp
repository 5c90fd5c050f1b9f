/*
 * Turns the engine's frames into replay frames and back, and holds one game at a time in memory. A
 * scene build closes the previous recording, seeds the generator and fills the header. Each frame
 * then takes the events noted before it, adds its own input, and is checked for a new game over.
 * `recording_` gates all of this, and `written_` tells whether frames have arrived since the last
 * write.
 */
#include "app/replay/GameRecorder.h"

#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "Version.h"
#include "platform/Facades.h"
#include "platform/core/Scene.h"
#include "platform/input/FrameInput.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/prefs/PrefsStore.h"
#include "replay/ReplayFile.h"

using rg::replay::Event;

std::string GameRecorder::BuildIdentity() {
    return std::string("rollguard ") + ROLLGUARD_VERSION + " simulation " + std::to_string(rg::kSimulationRevision);
}

void GameRecorder::OnSceneBuild(const rg::Scene& scene, bool startsGame) {
    // Has to run before `recording_` and `replay_` are overwritten, since Finish reads the first
    // and writes the second.
    Finish();  // a game left without a game over is kept as it is
    recording_ = startsGame;
    wasOver_ = false;
    pending_.clear();
    if (!startsGame) return;
    ++gamesBegun_;
    // The exchange empties `nextSeed_`, so a seed handed in serves one game. A seed drawn from the
    // generator is fed back into it as well, so that a playback seeded from the header gets the
    // same sequence of numbers.
    const uint64_t seed = nextSeed_ ? *std::exchange(nextSeed_, std::nullopt) : rg::Random::Bits();
    rg::Random::Seed(seed);
    replay_ = {};
    rg::replay::Header& h = replay_.header;
    h.build = BuildIdentity();
    h.sceneMode = 1;
    h.seed = seed;
    h.clock = rg::Time::time();
    h.frame = rg::Time::frameCount();
    h.timeScale = rg::Time::timeScale();
    if (const rg::PrefsStore* prefs = rg::Application::Get().prefs) h.prefs = prefs->Dump().dump();
    h.settings = offered_;
    // This is the id the scene gives out next, so it is the first object's id only as long as the
    // build has created nothing.
    firstObject_ = scene.NextObjectId();
    written_ = false;
    framesAtGameOver_ = 0;
    // A header the file could not hold would make the whole replay unreadable.
    if (h.prefs.size() > rg::replay::kMaxPrefsBytes) Abandon("its stored preferences are too long");
    else if (h.settings.size() > rg::replay::kMaxSettingsBytes) Abandon("its settings are too long");
}

void GameRecorder::NoteBeforeFrame(Event event) {
    if (recording_) pending_.push_back(std::move(event));
}

void GameRecorder::RecordFrame(float unscaledSeconds, const rg::FrameInput& input) {
    if (!recording_) return;
    rg::replay::Frame frame = ToReplayFrame(unscaledSeconds, input, firstObject_);
    // Noted events go ahead of the frame's own input because they were applied before it.
    frame.events.insert(frame.events.begin(), pending_.begin(), pending_.end());
    pending_.clear();
    // A frame the file could not hold would make the whole replay unreadable.
    if (replay_.frames.size() >= rg::replay::kMaxFrames) return Abandon("it is too long");
    if (std::string why; !rg::replay::Writable(frame, why)) return Abandon(why);
    replay_.frames.push_back(std::move(frame));
    written_ = false;
}

void GameRecorder::AfterFrame(bool gameOver) {
    // Only the step from not over to over writes. If the flag drops and rises again, the longer
    // game is written and the mark moves forward.
    if (recording_ && gameOver && !wasOver_) {
        framesAtGameOver_ = replay_.frames.size();
        Write();
    }
    wasOver_ = gameOver;
}

// Cuts off what was recorded after the game over: with the mark at 900 and 1000 frames held, the
// copy has the first 900. An abandoned game gives nothing, even if it had ended before.
std::optional<rg::replay::Replay> GameRecorder::LastGameOver() const {
    if (!recording_ || framesAtGameOver_ == 0) return std::nullopt;
    rg::replay::Replay game;
    game.header = replay_.header;
    game.frames.assign(replay_.frames.begin(), replay_.frames.begin() + static_cast<std::ptrdiff_t>(framesAtGameOver_));
    return game;
}

void GameRecorder::Finish() {
    if (recording_ && !written_) Write();
}

void GameRecorder::Write() {
    // Set before the write is tried, so a failed write is not repeated until another frame is
    // recorded.
    written_ = true;
    if (file_.empty()) return;
    std::string error;
    if (!rg::replay::WriteFile(file_, replay_, error)) rg::Log::Warning("The game's replay was not kept: " + error);
}

// Stops the recording until the next scene build that starts a game. A file already written at an
// earlier game over is not touched.
void GameRecorder::Abandon(const std::string& reason) {
    rg::Log::Warning("This game cannot be kept as a replay: " + reason);
    recording_ = false;
    written_ = true;
    pending_.clear();
}

rg::replay::Frame GameRecorder::ToReplayFrame(float unscaledSeconds, const rg::FrameInput& in, uint64_t firstObject) {
    rg::replay::Frame f;
    f.dt = unscaledSeconds;
    f.pointerX = in.pointer.x;
    f.pointerY = in.pointer.y;
    f.held = in.held;
    f.wentDown = in.wentDown;
    f.wentUp = in.wentUp;
    f.back = in.back;
    // The reference points into the event vector and is good only until the next event is added,
    // so each caller fills it at once.
    auto add = [&f](Event::Kind kind) -> Event& {
        Event& e = f.events.emplace_back();
        e.kind = kind;
        return e;
    };
    for (const std::string& text : in.typed) add(Event::Kind::Typed).text = text;
    if (in.backspaces > 0) add(Event::Kind::Backspaces).number = static_cast<uint64_t>(in.backspaces);
    if (in.wheel != 0) add(Event::Kind::Wheel).values = {in.wheel};
    for (rg::NavKey key : in.keys) add(Event::Kind::NavKey).number = static_cast<uint64_t>(key);
    // Zero means no click and is left out. Ids are stored relative to the game's first object:
    // with a first object of 120, a click on 125 is stored as 5, and a playback whose first object
    // is 300 clicks on 305.
    if (in.clickObject != 0) add(Event::Kind::Click).number = in.clickObject - firstObject;
    if (in.adOutcome == rg::AdOutcome::Finish) add(Event::Kind::AdFinish);
    if (in.adOutcome == rg::AdOutcome::Close) add(Event::Kind::AdClose);
    if (in.focusLost) add(Event::Kind::FocusLost);
    return f;
}

rg::FrameInput GameRecorder::ToFrameInput(const rg::replay::Frame& f, uint64_t firstObject) {
    rg::FrameInput in;
    in.pointer = {f.pointerX, f.pointerY};
    in.held = f.held;
    in.wentDown = f.wentDown;
    in.wentUp = f.wentUp;
    in.back = f.back;
    // Each kind goes to its own field, so order matters only within one kind, as for typed texts
    // and navigation keys.
    for (const Event& e : f.events) {
        switch (e.kind) {
            case Event::Kind::Typed: in.typed.push_back(e.text); break;
            case Event::Kind::Backspaces: in.backspaces = static_cast<int>(e.number); break;
            case Event::Kind::Wheel: in.wheel = e.values.empty() ? 0.0f : e.values[0]; break;
            case Event::Kind::Click: in.clickObject = firstObject + e.number; break;
            case Event::Kind::NavKey: in.keys.push_back(static_cast<rg::NavKey>(e.number)); break;
            case Event::Kind::AdFinish: in.adOutcome = rg::AdOutcome::Finish; break;
            case Event::Kind::AdClose: in.adOutcome = rg::AdOutcome::Close; break;
            case Event::Kind::FocusLost: in.focusLost = true; break;
            default: break;  // applied between frames by the player
        }
    }
    return in;
}
