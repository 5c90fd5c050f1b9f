#pragma once
// The checks a submission must pass to stand on the verified board, in the order their reasons are
// given: a fresh ticket, a sound replay and everything it holds that needs no simulation (the
// recording build, the seed, no test aids, frames that a window or a page could have drawn, frame
// time that matches the wall time the game took), then the game's own verdict as it plays the replay
// again (build, frames in play, game over at exactly the claimed time).

#include <chrono>
#include <string>

#include "Tickets.h"
#include "Verifier.h"

namespace rg::replay {
struct Replay;
}  // namespace rg::replay

namespace lbserver {

// How far a replay's total frame time may be from the wall time between start and arrival.
struct WallTolerance {
    std::chrono::milliseconds fixed{3000};
    double share = 0.02;  // Of the wall time.
};

// More frames a second than any display gives a game: a replay holding more is not a played game
// (and would cost its verifier far more than the game it claims).
inline constexpr double kMaxFramesPerSecond = 1000;

struct VerificationOutcome {
    enum class Kind {
        Accepted,     // `rankMs` is the time it stands on the board with.
        Refused,      // For what the replay holds: `reason`; the ticket ends.
        Failed,       // The verifier could not decide ("cannot verify: ..."); to be tried again.
        Interrupted,  // The service stopped while the game played; to be tried again.
    };
    Kind kind = Kind::Failed;
    std::string reason;
    int rankMs = 0;
};

// Why the replay cannot stand for the ticket's game without playing it; empty when it may be played.
// `build` is the verifier's build identity ("" when not known: that check is left to the game).
std::string CheapRefusal(const Ticket& ticket, const rg::replay::Replay& game, const std::string& build,
                         const WallTolerance& tolerance);

// The ticket as submitted (started, with its arrival, name and claimed time) and its replay file.
VerificationOutcome Verify(const Ticket& ticket, const std::string& replay, Verifier& verifier,
                           const TicketRules& rules, const WallTolerance& tolerance);

}  // namespace lbserver
