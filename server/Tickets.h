#pragma once
// The tickets of the verified board. A ticket is the right to have one game verified: the service
// draws its seed, the game starts with it, and the replay sent back on it is checked against it.
// Every time rule reads an injected wall clock, so a restart (tickets are stored) keeps them.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lbserver {

using UnixMs = std::int64_t;  // Milliseconds since the Unix epoch, UTC.
using WallClock = std::function<UnixMs()>;
UnixMs WallNow();

enum class TicketState { Issued, Started, Queued, Verifying, Accepted, Refused };
const char* StateName(TicketState state);
std::optional<TicketState> StateFromName(std::string_view name);

struct Ticket {
    std::string id;          // 32 lower-case hex digits: knowing it is the right to use it.
    std::uint64_t seed = 0;  // In [1, 2^53).
    std::string client;      // The address it was issued to.
    TicketState state = TicketState::Issued;
    UnixMs issuedMs = 0;
    UnixMs startedMs = 0;  // 0 until started.
    UnixMs arrivedMs = 0;  // When the replay came; 0 until then.
    std::string name;      // The player's name sent with the replay.
    int claimedMs = 0;     // The played time sent with the replay.
    std::string reason;    // Why it was refused.
    std::string entry;     // The entry an accepted ticket made.
};

struct TicketRules {
    std::chrono::milliseconds startWithin = std::chrono::hours(1);   // From issue to start.
    std::chrono::milliseconds submitWithin = std::chrono::hours(3);  // From start to the replay's arrival.
    int maxUnstartedPerClient = 8;  // Tickets issued and not started yet; one more retires the oldest.
    double issuesPerHour = 1200;    // Refill of a client's issue bucket.
    double issueBurst = 60;         // The bucket's size.
    std::chrono::hours keepFor = std::chrono::hours(24 * 7);  // Then a finished ticket is forgotten.
};

// 128 random bits as 32 lower-case hex digits.
std::string MakeTicketId();
// 64 random bits as 16 lower-case hex digits.
std::string MakeEntryId();
// Uniform in [1, 2^53): exact in a JSON number of any reader.
std::uint64_t MakeSeed();

bool IsTicketId(std::string_view text);
bool IsEntryId(std::string_view text);

// An issued ticket not started in time, or a started one whose replay did not come in time.
bool HasExpired(const Ticket& ticket, UnixMs now, const TicketRules& rules);

// "2026-01-02T03:04:05Z".
std::string IsoDate(UnixMs when);

}  // namespace lbserver
