#pragma once
// The replay file: a compact binary form of a Replay.
//
//   magic "RGRP", format version (1 byte), header, frame count, frames, CRC-32 of all before it.
//
// Format 2 adds the game's offered settings to the header; files of format 1 are still read (with
// no settings), so the games kept before can be watched.
//
// Integers are LEB128 varints (signed ones zigzagged); a frame is one flag byte, then only what
// changed since the frame before: the frame time and the pointer as deltas in fixed steps when
// they are exact there (1/65536 s, 1/16 px), else as raw floats; then the frame's events.
// The reader refuses anything damaged or outside the bounds below with a message that says why.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "replay/Replay.h"

namespace rg::replay {

inline constexpr uint8_t kFormatVersion = 2;
inline constexpr uint8_t kOldestReadableVersion = 1;
// Bounds on what a file may hold, so a hostile file cannot make the reader allocate much.
inline constexpr size_t kMaxFrames = 4'000'000;  // over 18 hours at 60 frames a second
inline constexpr size_t kMaxEventsPerFrame = 64;
inline constexpr size_t kMaxNameBytes = 64;
inline constexpr size_t kMaxTextBytes = 1024;
inline constexpr size_t kMaxPrefsBytes = 16384;
inline constexpr size_t kMaxSettingsBytes = 4096;
inline constexpr uint32_t kMaxBackspaces = 1000;
inline constexpr uint32_t kMaxNavKey = 7;  // the highest navigation key code (rg::NavKey::Pause)
inline constexpr uint64_t kMaxObjects = 1u << 30;
// The longest frame any recorder writes: the windowed loops' frame while the game is frozen (paused,
// over), which pays back the time cut off the frames in play.
inline constexpr float kMaxFrameSeconds = 30;
// The longest frame the window and the page give a game in play (time scale above 0); a frame in
// play that a replay holds longer than this was not played, and a verifier refuses it.
inline constexpr float kMaxPlayFrameSeconds = 1.0f / 3.0f;
inline constexpr size_t kMaxFileBytes = 64u << 20;

inline constexpr float kMaxPointer = 100000;  // reference pixels, far outside the screen
inline constexpr float kMaxEventValue = 1e6f;

// Whether the reader would accept the frame; `why` says what is out of bounds.
bool Writable(const Frame& frame, std::string& why);
std::vector<uint8_t> Encode(const Replay& replay);
// Null with a message in `error` when the bytes are not a whole, sound replay.
std::optional<Replay> Decode(std::span<const uint8_t> bytes, std::string& error);

// Written atomically: a temporary file beside the target, flushed, then renamed over it.
bool WriteFile(const std::filesystem::path& file, const Replay& replay, std::string& error);
std::optional<Replay> ReadFile(const std::filesystem::path& file, std::string& error);

}  // namespace rg::replay
