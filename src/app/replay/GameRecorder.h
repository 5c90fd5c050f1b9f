#pragma once
// Keeps the game being played as a replay. Every scene load that starts a game seeds the random
// generator (with a seed handed in beforehand, or one drawn from the generator) and begins a new
// recording; every frame of the game adds its frame time and input. At game over, and when the
// run ends, the recording is written (atomically) to its file.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "replay/Replay.h"

namespace rg {
class Scene;
struct FrameInput;
}  // namespace rg

class GameRecorder {
public:
    // `file` empty: the game is kept in memory only.
    explicit GameRecorder(std::filesystem::path file) : file_(std::move(file)) {}

    // What the games recorded from now on had on offer (OfferedSettings), kept in their headers.
    void SetOfferedSettings(std::string json) { offered_ = std::move(json); }
    // The next game's scene load seeds the generator with this (a ticket's seed, a replay's).
    void UseSeedForNextGame(uint64_t seed) { nextSeed_ = seed; }
    // Hook for the scene's builds: `startsGame` when the scene built now is a game.
    void OnSceneBuild(const rg::Scene& scene, bool startsGame);

    // An event the driver applies between frames; it goes with the next frame recorded.
    void NoteBeforeFrame(rg::replay::Event event);
    void RecordFrame(float unscaledSeconds, const rg::FrameInput& input);
    // After each frame: a game that has just ended is written.
    void AfterFrame(bool gameOver);
    // Writes a game not written since its last frame (the run is ending).
    void Finish();

    bool Recording() const { return recording_; }
    uint64_t GamesBegun() const { return gamesBegun_; }    // scene loads that started a game
    uint64_t FirstObject() const { return firstObject_; }  // id of the game scene's first object
    const rg::replay::Replay& Current() const { return replay_; }
    // The game recorded now up to its last game over, as its file was written then; nothing
    // before a game over.
    std::optional<rg::replay::Replay> LastGameOver() const;
    const std::filesystem::path& File() const { return file_; }

    // Converting between the engine's input and a replay frame (object ids relative to `firstObject`).
    static rg::replay::Frame ToReplayFrame(float unscaledSeconds, const rg::FrameInput& input, uint64_t firstObject);
    static rg::FrameInput ToFrameInput(const rg::replay::Frame& frame, uint64_t firstObject);
    // The replayed or recorded build's identity.
    static std::string BuildIdentity();

private:
    void Write();
    void Abandon(const std::string& reason);

    std::filesystem::path file_;
    std::string offered_;
    std::optional<uint64_t> nextSeed_;
    rg::replay::Replay replay_;
    std::vector<rg::replay::Event> pending_;
    uint64_t firstObject_ = 0;
    bool recording_ = false;
    bool written_ = true;  // nothing new since the last write
    bool wasOver_ = false;
    size_t framesAtGameOver_ = 0;  // 0: the game recorded now has not ended yet
    uint64_t gamesBegun_ = 0;
};
