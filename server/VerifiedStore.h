#pragma once
// Where the verified board lives: the tickets (with the replay of a submission waiting for its
// verdict) and the accepted entries with their replays. Every method may be called from any thread
// and throws std::runtime_error when the database fails; each change is committed before it returns.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Tickets.h"

namespace lbserver {

struct VerifiedEntry {
    std::string id;  // 16 lower-case hex digits.
    std::string name;
    int timeMs = 0;
    UnixMs addedMs = 0;  // When its replay arrived.
};

// What the board holds, for its gauges.
struct VerifiedCounts {
    std::int64_t entries = 0;  // On the all-time board.
    std::int64_t issued = 0;   // Tickets issued since a time given, not started.
    std::int64_t started = 0;  // Started since a time given, no replay come.
    std::int64_t waiting = 0;  // Submitted, not decided yet.
};

class VerifiedStore {
public:
    virtual ~VerifiedStore() = default;

    // A new ticket; false when its id is taken already.
    virtual bool Insert(const Ticket& ticket) = 0;
    virtual std::optional<Ticket> Find(const std::string& id) = 0;
    // Writes every field but the id; a refused ticket's replay is dropped with it.
    virtual void Update(const Ticket& ticket) = 0;
    // The ticket (now queued) and its replay, together.
    virtual void Submit(const Ticket& ticket, const std::string& replay) = 0;
    // One conditional update each, so that of two instances sharing the board exactly one wins:
    // the issued ticket becomes started at `startedMs`; the started ticket becomes `ticket` (queued,
    // with its arrival, name and claim) holding `replay`. False (nothing changed) when the ticket
    // was not in the state the change needs.
    virtual bool StartIfIssued(const std::string& ticketId, UnixMs startedMs) = 0;
    virtual bool SubmitIfStarted(const Ticket& ticket, const std::string& replay) = 0;
    // A queued submission given back: the ticket is started again, its replay dropped (the player
    // may send it once more). False when it was no longer queued.
    virtual bool Unqueue(const std::string& ticketId) = 0;
    // Deletes the client's oldest ticket issued since `since` and not started; false when none.
    virtual bool RetireOldestUnstarted(const std::string& client, UnixMs since) = 0;
    // The replay of a submission not decided yet.
    virtual std::optional<std::string> SubmittedReplay(const std::string& ticketId) = 0;
    enum class Acceptance { Made, IdTaken, AlreadyDecided };
    // The ticket (now accepted) and the entry made of it, its replay moved to the entry. Nothing
    // changes when the entry's id is taken already or the ticket has no replay waiting any more.
    virtual Acceptance Accept(const Ticket& ticket, const VerifiedEntry& entry) = 0;
    // The tickets queued or being verified, by their replays' arrival.
    virtual std::vector<std::string> Waiting() = 0;
    // The client's tickets issued since `since` and not started.
    virtual int CountUnstarted(const std::string& client, UnixMs since) = 0;
    // Forgets the decided or never used tickets issued before `before`.
    virtual void Prune(UnixMs before) = 0;

    // Best time first, equal times by arrival.
    virtual std::vector<VerifiedEntry> Top(int maxEntries) = 0;
    // The entry's 1-based place on the whole board; 0 when there is no such entry.
    virtual int PlaceOf(const std::string& entryId) = 0;
    virtual std::optional<std::string> EntryReplay(const std::string& entryId) = 0;
    // Deletes the entry and its replay; false when there was none.
    virtual bool RemoveEntry(const std::string& entryId) = 0;

    // The entries, and the tickets that are still open: issued since `issuedSince` and not started,
    // started since `startedSince` and not submitted, and every submission waiting for its verdict.
    virtual VerifiedCounts Count(UnixMs issuedSince, UnixMs startedSince) = 0;
};

}  // namespace lbserver
