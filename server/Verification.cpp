/*
 * Decides whether a submitted replay earns a place, going from cheap checks to the costly one: the
 * ticket's times, decoding, what the replay says of itself, and last a full replay by the
 * verifier. The refusal helpers return an empty string for no objection, and the first one that is
 * not empty becomes the outcome's reason. CheapRefusal can also be called alone, before a replay
 * is queued.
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

VerificationOutcome Outcome(VerificationOutcome::Kind kind, std::string reason) {
    VerificationOutcome outcome;
    outcome.kind = kind;
    outcome.reason = std::move(reason);
    return outcome;
}

std::string TicketRefusal(const Ticket& ticket, const TicketRules& rules) {
    // Must come first: with startedMs at 0 the next difference is negative and would pass as
    // started in time.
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
    // With the default tolerance, 100 s of wall time allow 3 + 0.02 * 100 = 5 s either way, so 95
    // to 105 s of frames pass. A negative wall time adds nothing to the allowance.
    const double allowed =
        std::chrono::duration<double>(tolerance.fixed).count() + tolerance.share * std::max(wall, 0.0);
    if (std::fabs(played - wall) <= allowed) return {};
    return "the replay's frames took " + Seconds(played) + " but " + Seconds(wall) +
           " passed between the ticket's start and the replay's arrival";
}

}  // namespace

std::string CheapRefusal(const Ticket& ticket, const rg::replay::Replay& game, const std::string& build,
                         const WallTolerance& tolerance) {
    if (!build.empty() && game.header.build != build)
        return "cannot verify: the replay was recorded by " + game.header.build + ", this is " + build;
    if (game.header.settings.empty())
        return "cannot verify: the replay was recorded by an older build, which did not keep what its game had on "
               "offer";
    if (game.header.seed != ticket.seed) return "the replay was not played with the ticket's seed";
    if (game.header.sceneMode != 1) return "the replay is not a game";
    if (game.UsesTestAids()) return "the replay uses test aids";
    const double seconds = game.TotalSeconds();
    // The extra second leaves room for very short replays: one of 0.5 s may hold up to 1500
    // frames.
    if (static_cast<double>(game.frames.size()) > kMaxFramesPerSecond * (seconds + 1)) {
        return "the replay holds " + std::to_string(game.frames.size()) + " frames in " + Seconds(seconds) +
               ", more than a display draws";
    }
    return PaceRefusal(ticket, game, tolerance);
}

VerificationOutcome Verify(const Ticket& ticket, const std::string& replay, Verifier& verifier,
                           const TicketRules& rules, const WallTolerance& tolerance) {
    using Kind = VerificationOutcome::Kind;
    if (std::string why = TicketRefusal(ticket, rules); !why.empty()) return Outcome(Kind::Refused, why);
    std::string error;
    // A view of the caller's bytes, not a copy.
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(replay.data()), replay.size());
    const std::optional<rg::replay::Replay> game = rg::replay::Decode(bytes, error);
    if (!game) return Outcome(Kind::Refused, "the replay cannot be read: " + error);
    // Checked before it was queued; again here for the submissions a restart found waiting.
    if (std::string why = CheapRefusal(ticket, *game, {}, tolerance); !why.empty()) return Outcome(Kind::Refused, why);

    // The verifier gets the raw replay and the ticket's seed, not the decoded game, which serves
    // the cheap checks alone.
    const VerifierVerdict verdict = verifier.Play(replay, ticket.seed);
    using Verdict = VerifierVerdict::Kind;
    // Interrupted and Failed say nothing against the replay, so the caller may try again; a
    // refusal is final.
    if (verdict.kind == Verdict::Interrupted) return Outcome(Kind::Interrupted, {});
    if (verdict.kind == Verdict::Failed) return Outcome(Kind::Failed, verdict.reason);
    if (verdict.kind == Verdict::Refused) return Outcome(Kind::Refused, verdict.reason);

    if (verdict.state != kGameOverState)
        return Outcome(Kind::Refused, "the replayed game did not end (it was " + verdict.state + ")");
    // No tolerance here, unlike the wall time: a difference of 1 ms refuses the replay.
    if (verdict.timeMs != ticket.claimedMs) {
        return Outcome(Kind::Refused, "the replayed game lasted " + std::to_string(verdict.timeMs) +
                                          " ms, not the claimed " + std::to_string(ticket.claimedMs) + " ms");
    }
    VerificationOutcome accepted = Outcome(Kind::Accepted, {});
    // The rank time never exceeds the claim: a claim of 60000 with verifiedMs 60010 ranks at
    // 60000. The clamp needs a claim of 0 or more, which ParseMilliseconds ensures for
    // submissions.
    accepted.rankMs = static_cast<int>(std::clamp<std::int64_t>(verdict.verifiedMs, 0, ticket.claimedMs));
    return accepted;
}

}  // namespace lbserver
