#pragma once
// The checks a submission must pass to stand on the verified board, in the order their reasons are
// given: a fresh ticket, a sound replay, the game's own verdict (build, test aids, seed), game over
// at exactly the claimed time, and frame time that matches the wall time the game took.

#include <chrono>
#include <string>

#include "Tickets.h"
#include "Verifier.h"

namespace lbserver {

// How far a replay's total frame time may be from the wall time between start and arrival.
struct WallTolerance {
    std::chrono::milliseconds fixed{3000};
    double share = 0.02;  // Of the wall time.
};

struct VerificationOutcome {
    bool interrupted = false;  // Not decided: the service stopped while the game played.
    std::string refusal;       // The first reason that failed; empty when accepted.
};

// The ticket as submitted (started, with its arrival, name and claimed time) and its replay file.
VerificationOutcome Verify(const Ticket& ticket, const std::string& replay, Verifier& verifier,
                           const TicketRules& rules, const WallTolerance& tolerance);

}  // namespace lbserver
