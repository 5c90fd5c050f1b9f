#pragma once
// Where the verified board lives: the tickets (with the replay of a submission waiting for its
// verdict) and the accepted entries with their replays. The submissions waiting are the queue that
// every instance on the database verifies from: a worker takes one under a lease (a time of the
// database's clock that the worker's instance keeps moving on while it plays the game); a lease
// that runs out, because its instance died or stalled, lets another take the submission again, and
// only the lease's holder may decide it, in one conditional update. Every method may be called from
// any thread and throws std::runtime_error when the database fails; each change is committed before
// it returns.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Tickets.h"
#include "VerifyQueue.h"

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

// A submission taken from the queue by one worker, with the replay to play.
struct VerifyClaim {
    Ticket ticket;
    std::string replay;
    int attempts = 0;  // Verifications started on it, this one included, that were not interrupted.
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
    // In one transaction, on the queue as every instance sees it: the started ticket becomes
    // `ticket` (queued, with its arrival, name and claim) holding `replay` when PlanAdmission gives
    // its client room; a submission that gives up its place has its ticket started again and its
    // replay dropped (the player may send it once more).
    virtual Enqueued Enqueue(const Ticket& ticket, const std::string& replay, const QueueBounds& bounds) = 0;
    // The submissions queued and not being verified, by arrival.
    virtual std::vector<WaitingSubmission> WaitingSubmissions() = 0;
    // The oldest queued submission that is due, or one whose lease ran out, now verifying under
    // `holder`'s lease for `leaseMs`; std::nullopt when none. Instances asking at once take others.
    virtual std::optional<VerifyClaim> ClaimNext(const std::string& holder, std::int64_t leaseMs) = 0;
    // The holder's lease extended to `leaseMs` from now; false when it had lost the submission.
    virtual bool RenewLease(const std::string& ticketId, const std::string& holder, std::int64_t leaseMs) = 0;
    // The holder's submission queued again, due `afterMs` from now; `countsAsAttempt` false gives
    // back the attempt its claim counted. False when the holder had lost it.
    virtual bool Release(const std::string& ticketId, const std::string& holder, std::int64_t afterMs,
                         bool countsAsAttempt) = 0;
    // The holder's submission refused for `reason`, its replay dropped; false when it had lost it.
    virtual bool Refuse(const std::string& ticketId, const std::string& holder, const std::string& reason) = 0;
    // Deletes the client's oldest ticket issued since `since` and not started; false when none.
    virtual bool RetireOldestUnstarted(const std::string& client, UnixMs since) = 0;
    // The replay of a submission not decided yet.
    virtual std::optional<std::string> SubmittedReplay(const std::string& ticketId) = 0;
    enum class Acceptance { Made, IdTaken, AlreadyDecided };
    // The holder's submission accepted as `entry`, its replay moved to the entry. Nothing changes
    // when the entry's id is taken already or the holder had lost the submission (AlreadyDecided).
    virtual Acceptance Accept(const std::string& holder, const Ticket& ticket, const VerifiedEntry& entry) = 0;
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
