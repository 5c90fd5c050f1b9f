/*
 * Decides whether one submission may stand, cheapest checks first: the ticket's times, then
 * decoding the replay, and only after those a full run of the game through the verifier. What that
 * run reports is compared with the ticket, and last the decoded frame time with the wall time. The
 * helpers return an empty string for a pass, and an empty refusal in the outcome likewise means
 * accepted.
 */
#include "Verification.h"

#include <cmath>
#include <cstdint>
#include <span>

#include "replay/ReplayFile.h"

namespace lbserver {

namespace {

constexpr const char* kGameOverState = "JocAcabat";

std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

std::string TicketRefusal(const Ticket& ticket, const TicketRules& rules) {
    // Zero has to be caught first: it would make the difference below negative for a ticket with a
    // real issue time, and so pass the start limit.
    if (ticket.startedMs == 0) return "the ticket's game was never started";
    if (ticket.startedMs - ticket.issuedMs > rules.startWithin.count())
        return "the ticket was started too long after it was issued";
    if (ticket.arrivedMs - ticket.startedMs > rules.submitWithin.count())
        return "the replay came too long after the ticket was started";
    return {};
}

std::string PaceRefusal(const Ticket& ticket, const rg::replay::Replay& replay, const WallTolerance& tolerance) {
    const double wall = static_cast<double>(ticket.arrivedMs - ticket.startedMs) / 1000;
    const double played = replay.TotalSeconds();
    // With the default tolerance a wall time of 100 s allows 3 + 0.02 * 100 = 5 s either way, so
    // 96 s of frames pass and 94 s do not. A negative wall time adds nothing to the fixed part.
    const double allowed =
        std::chrono::duration<double>(tolerance.fixed).count() + tolerance.share * std::max(wall, 0.0);
    if (std::fabs(played - wall) <= allowed) return {};
    return "the replay's frames took " + Seconds(played) + " but " + Seconds(wall) +
           " passed between the ticket's start and the replay's arrival";
}

}  // namespace

VerificationOutcome Verify(const Ticket& ticket, const std::string& replay, Verifier& verifier,
                           const TicketRules& rules, const WallTolerance& tolerance) {
    if (std::string why = TicketRefusal(ticket, rules); !why.empty()) return {false, why};
    std::string error;
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(replay.data()), replay.size());
    const std::optional<rg::replay::Replay> game = rg::replay::Decode(bytes, error);
    if (!game) return {false, "the replay cannot be read: " + error};

    const VerifierVerdict verdict = verifier.Play(replay, ticket.seed);
    using Kind = VerifierVerdict::Kind;
    // The refusal is empty here too, so a caller must test interrupted before it takes an empty
    // refusal for acceptance.
    if (verdict.kind == Kind::Interrupted) return {true, {}};
    if (verdict.kind != Kind::Played) return {false, verdict.reason};
    // The game checks these too; a verifier that did not would still not pass them.
    if (game->UsesTestAids()) return {false, "the replay uses test aids"};
    if (game->header.seed != ticket.seed) return {false, "the replay was not played with the ticket's seed"};

    if (verdict.state != kGameOverState) return {false, "the replayed game did not end (it was " + verdict.state + ")"};
    if (verdict.timeMs != ticket.claimedMs) {
        return {false, "the replayed game lasted " + std::to_string(verdict.timeMs) + " ms, not the claimed " +
                           std::to_string(ticket.claimedMs) + " ms"};
    }
    return {false, PaceRefusal(ticket, *game, tolerance)};
}

}  // namespace lbserver
