#pragma once
// The checks of a replay played to verify a game (`--verify-seed`): what the file holds (build,
// seed, settings, test aids), then, frame by frame as it plays, that no frame in play is longer than
// a window or a page gives one; and the time a verified board ranks the game by.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "replay/Replay.h"

class ReplayPlayer;

// Why the replay cannot stand for a verified game with `seed`; empty when it can. A reason that
// starts "cannot verify: " is about the build that recorded it rather than the game played.
std::string VerifyRefusal(const rg::replay::Replay& replay, uint64_t seed);

struct VerifiedPlay {
    std::string refusal;  // the frame that was not played; empty when every frame was
    // The dump at the end, with `verifiedTimeMs`: the time to rank the game by (VerifiedTimeMs).
    nlohmann::json dump;
};
// Plays the player's replay to its end without the network: every web request fails at once,
// unsent.
VerifiedPlay PlayVerifying(ReplayPlayer& player);

// The game clock adds each frame rounded to a whole millisecond, so the same play cut into other
// frames shows another time (frames of 0.51 ms count 1 ms each). A verified game ranks by its clock
// but by no more than its exact time in play gains at 60 frames a second (1/60 s as the windowed
// loops record it, in 1/65536 s steps, counts 17 ms: about 2 %), whatever the frames' cut.
int64_t VerifiedTimeMs(int64_t clockMs, double exactPlaySeconds);
