/*
 * Supplies the random values, text checks and time rules that tickets are built on. Ids and seeds
 * all draw on the kernel's random source, and a failure there throws instead of giving weaker
 * values. Nothing here stores a ticket or changes its state: callers pass in the ticket, the time
 * and the rules.
 */
#include "Tickets.h"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>
#include <stdexcept>

namespace lbserver {

namespace {

// In the order of TicketState, whose values index this array; a new state also needs the count in
// StateFromName raised.
constexpr const char* kStateNames[] = {"issued", "started", "queued", "verifying", "accepted", "refused"};

template <size_t N>
std::array<unsigned char, N> RandomBytes() {
    std::array<unsigned char, N> bytes{};
    size_t filled = 0;
    while (filled < N) {
        const ssize_t got = ::getrandom(bytes.data() + filled, N - filled, 0);
        // A signal may interrupt the call, and it may return fewer bytes than asked, so the loop
        // goes on from what is filled.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) throw std::runtime_error("the system's random source failed");
        filled += static_cast<size_t>(got);
    }
    return bytes;
}

template <size_t N>
std::string RandomHex() {
    constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char b : RandomBytes<N>()) {
        hex.push_back(kDigits[b >> 4]);
        hex.push_back(kDigits[b & 15]);
    }
    return hex;
}

bool IsLowerHex(std::string_view text, size_t digits) {
    return text.size() == digits && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

}  // namespace

UnixMs WallNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

const char* StateName(TicketState state) { return kStateNames[static_cast<int>(state)]; }

std::optional<TicketState> StateFromName(std::string_view name) {
    for (int i = 0; i < 6; ++i) {
        if (name == kStateNames[i]) return static_cast<TicketState>(i);
    }
    return std::nullopt;
}

std::string MakeTicketId() { return RandomHex<16>(); }

std::string MakeEntryId() { return RandomHex<8>(); }

std::uint64_t MakeSeed() {
    constexpr std::uint64_t kBelow = std::uint64_t{1} << 53;
    for (;;) {
        std::uint64_t value = 0;
        for (const unsigned char b : RandomBytes<8>()) value = value << 8 | b;
        // Keeping the low 53 bits leaves every value equally likely, and a zero is drawn again.
        value &= kBelow - 1;
        if (value != 0) return value;
    }
}

bool IsTicketId(std::string_view text) { return IsLowerHex(text, 32); }

bool IsEntryId(std::string_view text) { return IsLowerHex(text, 16); }

bool HasExpired(const Ticket& ticket, UnixMs now, const TicketRules& rules) {
    // The limit itself is still in time: with the default hour, 3600000 ms passes and 3600001 has
    // expired. Queued and later states never expire here.
    if (ticket.state == TicketState::Issued) return now - ticket.issuedMs > rules.startWithin.count();
    if (ticket.state == TicketState::Started) return now - ticket.startedMs > rules.submitWithin.count();
    return false;
}

std::string IsoDate(UnixMs when) {
    // Milliseconds are dropped, so 1999 gives second 1. The text stays empty if the time cannot be
    // converted.
    const std::time_t seconds = static_cast<std::time_t>(when / 1000);
    std::tm tm{};
    char text[32] = "";
    if (gmtime_r(&seconds, &tm)) std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

}  // namespace lbserver
