/*
 * Keeps the tickets and entries of the verified board in PostgreSQL and runs the queue of
 * submissions that several instances share. A ticket goes from issued to started to queued; a
 * claim makes it verifying under a holder and a lease, and it ends refused, or accepted with its
 * replay copied into an entry. Contested steps name the expected state in their WHERE clause and
 * return a row, so one row tells the caller that its change took effect. Calls share one session
 * guarded by a mutex, which WaitingLocked expects to be held already.
 */
#include "PgVerifiedStore.h"

#include <array>

#include "PgConnection.h"
#include "PgVerifiedRows.h"

namespace lbserver {

namespace {

constexpr const char* kSetupLockKey = "7262617265";  // Any constant shared by every instance.

// Run in this order each time a store opens, so a statement added here must be harmless on a
// database that already has its change. A ticket's replay may be NULL because it is dropped once
// the ticket is decided; an entry's replay may not.
constexpr const char* kSchema[] = {
    "CREATE TABLE IF NOT EXISTS rollguard_verified_tickets("
    " id text PRIMARY KEY, seed bigint NOT NULL, client text NOT NULL, state text NOT NULL,"
    " issued bigint NOT NULL, started bigint NOT NULL, arrived bigint NOT NULL, name text NOT NULL,"
    " claimed integer NOT NULL, reason text NOT NULL, entry text NOT NULL, replay bytea)",
    // The queue's columns (added to a board that predates them).
    "ALTER TABLE rollguard_verified_tickets ADD COLUMN IF NOT EXISTS holder text NOT NULL DEFAULT '',"
    " ADD COLUMN IF NOT EXISTS lease_until bigint NOT NULL DEFAULT 0,"
    " ADD COLUMN IF NOT EXISTS not_before bigint NOT NULL DEFAULT 0,"
    " ADD COLUMN IF NOT EXISTS attempts integer NOT NULL DEFAULT 0",
    "CREATE INDEX IF NOT EXISTS rollguard_verified_tickets_client"
    " ON rollguard_verified_tickets(client, state, issued)",
    "CREATE INDEX IF NOT EXISTS rollguard_verified_tickets_state ON rollguard_verified_tickets(state, arrived)",
    "CREATE TABLE IF NOT EXISTS rollguard_verified_entries("
    " seq bigserial PRIMARY KEY, id text NOT NULL UNIQUE, name text NOT NULL,"
    " time_ms integer NOT NULL CHECK (time_ms >= 0), added bigint NOT NULL, ticket text NOT NULL,"
    " replay bytea NOT NULL)",
    "CREATE INDEX IF NOT EXISTS rollguard_verified_entries_rank"
    " ON rollguard_verified_entries(time_ms DESC, added ASC, seq ASC)",
};

// The order is a contract: TicketParams fills $1 to $11 in it and TicketFrom reads columns 0 to 10
// in it. The "claim" statement spells the same list out again with the t. prefix, so a new column
// has to go into all of these places.
#define TICKET_COLUMNS "id, seed, client, state, issued, started, arrived, name, claimed, reason, entry"
#define DB_NOW ROLLGUARD_PG_NOW_MS

// Looked up by name in the methods below, with parameters bound by position. The statements that
// act for a verifier test state and holder together, so a holder whose ticket was claimed by
// another changes nothing.
constexpr StatementText kStatements[] = {
    {"insert", "INSERT INTO rollguard_verified_tickets(" TICKET_COLUMNS
               ") VALUES ($1, $2::bigint, $3, $4, $5::bigint, $6::bigint, $7::bigint, $8, $9::integer, $10, $11)"
               " ON CONFLICT (id) DO NOTHING RETURNING 1"},
    {"find", "SELECT " TICKET_COLUMNS " FROM rollguard_verified_tickets WHERE id = $1"},
    {"update",
     "UPDATE rollguard_verified_tickets SET seed = $2::bigint, client = $3, state = $4, issued = $5::bigint,"
     " started = $6::bigint, arrived = $7::bigint, name = $8, claimed = $9::integer, reason = $10, entry = $11,"
     " replay = CASE WHEN $4 IN ('refused', 'accepted') THEN NULL ELSE replay END WHERE id = $1"},
    {"submit",
     "UPDATE rollguard_verified_tickets SET seed = $2::bigint, client = $3, state = $4, issued = $5::bigint,"
     " started = $6::bigint, arrived = $7::bigint, name = $8, claimed = $9::integer, reason = $10, entry = $11,"
     " replay = decode($12, 'hex') WHERE id = $1"},
    {"start_if_issued",
     "UPDATE rollguard_verified_tickets SET state = 'started', started = $2::bigint WHERE id = $1 AND state = 'issued'"
     " RETURNING 1"},
    {"submit_if_started",
     "UPDATE rollguard_verified_tickets SET state = $2, arrived = $3::bigint, name = $4, claimed = $5::integer,"
     " replay = decode($6, 'hex'), attempts = 0, not_before = 0 WHERE id = $1 AND state = 'started' RETURNING 1"},
    // Of instances queueing at once, one at a time reads the queue and joins it.
    {"queue_lock", "SELECT pg_advisory_xact_lock(7262617267)"},
    {"waiting_submissions",
     "SELECT id, client FROM rollguard_verified_tickets WHERE state = 'queued' ORDER BY arrived, id"},
    {"claim",
     "WITH due AS (SELECT id FROM rollguard_verified_tickets WHERE (state = 'queued' AND not_before <= " DB_NOW ")"
     " OR (state = 'verifying' AND lease_until < " DB_NOW ") ORDER BY arrived, id LIMIT 1 FOR UPDATE SKIP LOCKED)"
     " UPDATE rollguard_verified_tickets t SET state = 'verifying', holder = $1, lease_until = " DB_NOW
     " + $2::bigint, attempts = t.attempts + 1 FROM due WHERE t.id = due.id"
     " RETURNING t.id, t.seed, t.client, t.state, t.issued, t.started, t.arrived, t.name, t.claimed, t.reason,"
     " t.entry, t.attempts, encode(t.replay, 'hex')"},
    {"renew", "UPDATE rollguard_verified_tickets SET lease_until = " DB_NOW " + $3::bigint"
              " WHERE id = $1 AND state = 'verifying' AND holder = $2 RETURNING 1"},
    {"release",
     "UPDATE rollguard_verified_tickets SET state = 'queued', holder = '', lease_until = 0, not_before = " DB_NOW
     " + $3::bigint, attempts = attempts - $4::integer WHERE id = $1 AND state = 'verifying' AND holder = $2"
     " RETURNING 1"},
    {"refuse",
     "UPDATE rollguard_verified_tickets SET state = 'refused', reason = $3, replay = NULL, holder = '',"
     " lease_until = 0 WHERE id = $1 AND state = 'verifying' AND holder = $2 RETURNING 1"},
    kHoldsVerification,
    kMarkAccepted,
    {"unqueue",
     "UPDATE rollguard_verified_tickets SET state = 'started', arrived = 0, name = '', claimed = 0, replay = NULL"
     " WHERE id = $1 AND state = 'queued' RETURNING 1"},
    {"retire_unstarted",
     "DELETE FROM rollguard_verified_tickets WHERE id = (SELECT id FROM rollguard_verified_tickets WHERE client = $1"
     " AND state = 'issued' AND issued >= $2::bigint ORDER BY issued, id LIMIT 1 FOR UPDATE SKIP LOCKED) RETURNING 1"},
    {"replay", "SELECT encode(replay, 'hex') FROM rollguard_verified_tickets WHERE id = $1 AND replay IS NOT NULL"},
    {"add_entry",
     "INSERT INTO rollguard_verified_entries(id, name, time_ms, added, ticket, replay)"
     " SELECT $1, $2, $3::integer, $4::bigint, id, replay FROM rollguard_verified_tickets WHERE id = $5"
     " ON CONFLICT (id) DO NOTHING RETURNING 1"},
    {"unstarted",
     "SELECT count(*) FROM rollguard_verified_tickets WHERE client = $1 AND state = 'issued' AND issued >= "
     "$2::bigint"},
    {"prune",
     "DELETE FROM rollguard_verified_tickets WHERE issued < $1::bigint AND state NOT IN ('queued', 'verifying')"},
    {"top",
     "SELECT id, name, time_ms, added FROM rollguard_verified_entries ORDER BY time_ms DESC, added ASC, seq ASC"
     " LIMIT $1::integer"},
    {"place",
     "SELECT 1 + (SELECT count(*) FROM rollguard_verified_entries o WHERE o.time_ms > e.time_ms"
     "  OR (o.time_ms = e.time_ms AND (o.added < e.added OR (o.added = e.added AND o.seq < e.seq))))"
     " FROM rollguard_verified_entries e WHERE e.id = $1"},
    {"entry_replay", "SELECT encode(replay, 'hex') FROM rollguard_verified_entries WHERE id = $1"},
    {"remove_entry", "DELETE FROM rollguard_verified_entries WHERE id = $1 RETURNING 1"},
    {"count",
     "SELECT (SELECT count(*) FROM rollguard_verified_entries),"
     " (SELECT count(*) FROM rollguard_verified_tickets WHERE state = 'issued' AND issued >= $1::bigint),"
     " (SELECT count(*) FROM rollguard_verified_tickets WHERE state = 'started' AND started >= $2::bigint),"
     " (SELECT count(*) FROM rollguard_verified_tickets WHERE state IN ('queued', 'verifying'))"},
};

// Gives the values of $1 to $11 for "insert", "update" and "submit"; the statements cast the
// numbers back from text. A seed of 2^64 - 1 is sent as "-1", and TicketFrom's cast restores it.
std::array<std::string, 11> TicketParams(const Ticket& t) {
    return {t.id,
            std::to_string(static_cast<std::int64_t>(t.seed)),  // Its bits, as bigint holds them.
            t.client,
            StateName(t.state),
            std::to_string(t.issuedMs),
            std::to_string(t.startedMs),
            std::to_string(t.arrivedMs),
            t.name,
            std::to_string(t.claimedMs),
            t.reason,
            t.entry};
}

// Reads row 0 alone, so the caller must have checked that there is one. Columns after the eleventh
// are left to the caller, which lets ClaimNext use it too.
Ticket TicketFrom(const PgResult& row) {
    Ticket t;
    t.id = row.Text(0, 0);
    t.seed = static_cast<std::uint64_t>(row.Int(0, 1));
    t.client = row.Text(0, 2);
    // A state name this build does not know reads as refused, a decided state, so such a ticket is
    // not taken for one that can still be played or verified.
    t.state = StateFromName(row.Text(0, 3)).value_or(TicketState::Refused);
    t.issuedMs = row.Int(0, 4);
    t.startedMs = row.Int(0, 5);
    t.arrivedMs = row.Int(0, 6);
    t.name = row.Text(0, 7);
    t.claimedMs = static_cast<int>(row.Int(0, 8));
    t.reason = row.Text(0, 9);
    t.entry = row.Text(0, 10);
    return t;
}

}  // namespace

// The schema runs inside the setup transaction. PostgreSQL undoes table changes on rollback, so a
// statement that fails leaves no half-made schema and the exception leaves the constructor.
PgVerifiedStore::PgVerifiedStore(const std::string& url)
    : session_(OpenBoardSession(url, kStatements, kSetupLockKey, [](PgConnection& setUp) {
          for (const char* sql : kSchema) setUp.Exec(sql);
      })) {}

// Defined here because the header merely declares PgConnection, and unique_ptr needs the complete
// type to delete it.
PgVerifiedStore::~PgVerifiedStore() = default;

// An id already in use makes the insert return no row: the result is false and the stored ticket
// stays as it was.
bool PgVerifiedStore::Insert(const Ticket& ticket) {
    std::lock_guard lock(mutex_);
    return session_->Run("insert", TicketParams(ticket)).Rows() == 1;
}

std::optional<Ticket> PgVerifiedStore::Find(const std::string& id) {
    std::lock_guard lock(mutex_);
    const std::string params[] = {id};
    const PgResult found = session_->Run("find", params);
    if (found.Rows() != 1) return std::nullopt;
    return TicketFrom(found);
}

// Overwrites the ticket's fields whatever state the row is in, so the last writer wins; steps that
// may be contested go through the conditional methods. The stored replay is dropped when the new
// state is refused or accepted and kept otherwise. Holder and lease are not touched.
void PgVerifiedStore::Update(const Ticket& ticket) {
    std::lock_guard lock(mutex_);
    session_->Run("update", TicketParams(ticket));
}

void PgVerifiedStore::Submit(const Ticket& ticket, const std::string& replay) {
    std::lock_guard lock(mutex_);
    std::vector<std::string> params;
    for (std::string& p : TicketParams(ticket)) params.push_back(std::move(p));
    // Becomes $12, right after the eleven ticket fields; the statement decodes it back to bytes.
    params.push_back(ToHex(replay));
    session_->Run("submit", params);
}

// When two requests start the same ticket, the second waits for the first one's row lock, finds
// the state no longer issued and gets false. The first start time therefore stands.
bool PgVerifiedStore::StartIfIssued(const std::string& ticketId, UnixMs startedMs) {
    std::lock_guard lock(mutex_);
    const std::string params[] = {ticketId, std::to_string(startedMs)};
    return session_->Run("start_if_issued", params).Rows() == 1;
}

// Writes just what a submission brings and leaves seed, client and start time as stored. Attempts
// and the earliest retry time go back to 0, so a ticket that was put out of the queue and
// submitted again starts afresh. A second submission finds the ticket no longer started and gets
// false.
bool PgVerifiedStore::SubmitIfStarted(const Ticket& ticket, const std::string& replay) {
    std::lock_guard lock(mutex_);
    const std::string params[] = {ticket.id,   StateName(ticket.state),          std::to_string(ticket.arrivedMs),
                                  ticket.name, std::to_string(ticket.claimedMs), ToHex(replay)};
    return session_->Run("submit_if_started", params).Rows() == 1;
}

// Joins the queue within the bounds, possibly by putting another submission out of it.
// EnqueueFairly decides from the waiting list and acts through the two callbacks; both run in this
// transaction, so if one throws, neither change remains.
Enqueued PgVerifiedStore::Enqueue(const Ticket& ticket, const std::string& replay, const QueueBounds& bounds) {
    std::lock_guard lock(mutex_);
    return InTransaction(*session_, [&] {
        // Taken before the queue is read, and held until the transaction ends. Otherwise two
        // instances could read the same list and both take its last free place.
        session_->Run("queue_lock");
        const std::string submit[] = {ticket.id,   StateName(ticket.state),          std::to_string(ticket.arrivedMs),
                                      ticket.name, std::to_string(ticket.claimedMs), ToHex(replay)};
        return EnqueueFairly(
            WaitingLocked(), ticket.client, bounds,
            [&] { return session_->Run("submit_if_started", submit).Rows() == 1; },
            [&](const std::string& id) {
                // Puts a waiting ticket back to started without its replay. Claims do not take the
                // queue lock, so the ticket may have become verifying since the list was read;
                // then no row changes and the answer is false.
                const std::string params[] = {id};
                return session_->Run("unqueue", params).Rows() == 1;
            });
    });
}

// Lists submissions by arrival, with the id settling equal times, and leaves out those being
// verified. Enqueue calls this form because it already holds the mutex, which cannot be locked
// twice by one thread.
std::vector<WaitingSubmission> PgVerifiedStore::WaitingLocked() {
    const PgResult found = session_->Run("waiting_submissions");
    std::vector<WaitingSubmission> waiting;
    for (int row = 0; row < found.Rows(); ++row) waiting.push_back({found.Text(row, 0), found.Text(row, 1)});
    return waiting;
}

std::vector<WaitingSubmission> PgVerifiedStore::WaitingSubmissions() {
    std::lock_guard lock(mutex_);
    return WaitingLocked();
}

// Takes the earliest arrival that is due: queued with its delay over, or verifying with its lease
// run out, which recovers the work of an instance that stopped. Rows locked by another claim are
// skipped, so instances take different tickets without waiting. With a lease of 60000 taken at
// database time 1000000, others may claim the ticket from 1060001 on. Nothing due gives nullopt.
std::optional<VerifyClaim> PgVerifiedStore::ClaimNext(const std::string& holder, std::int64_t leaseMs) {
    std::lock_guard lock(mutex_);
    const std::string params[] = {holder, std::to_string(leaseMs)};
    const PgResult taken = session_->Run("claim", params);
    if (taken.Rows() != 1) return std::nullopt;
    // Column 11 is the attempt count, already raised by this claim, so a first claim reports 1;
    // column 12 is the replay in hex.
    return VerifyClaim{TicketFrom(taken), FromHex(taken.Text(0, 12)), static_cast<int>(taken.Int(0, 11))};
}

// The new lease runs from the database's present time and is not added to what was left of the old
// one. A holder that is late can still renew as long as nobody else has claimed the ticket; false
// means it has lost it.
bool PgVerifiedStore::RenewLease(const std::string& ticketId, const std::string& holder, std::int64_t leaseMs) {
    std::lock_guard lock(mutex_);
    const std::string params[] = {ticketId, holder, std::to_string(leaseMs)};
    return session_->Run("renew", params).Rows() == 1;
}

// Puts the ticket back in the queue, to be claimed again once afterMs has passed. Its arrival time
// stays, so when due it comes ahead of later submissions.
bool PgVerifiedStore::Release(const std::string& ticketId, const std::string& holder, std::int64_t afterMs,
                              bool countsAsAttempt) {
    std::lock_guard lock(mutex_);
    // The claim has already counted the attempt, so the last value is how many to take back: a
    // ticket claimed for the second time stays at 2 when the attempt counts and returns to 1 when
    // it does not.
    const std::string params[] = {ticketId, holder, std::to_string(afterMs), countsAsAttempt ? "0" : "1"};
    return session_->Run("release", params).Rows() == 1;
}

// Ends the ticket and drops its replay, but just for the present holder; one that lost its lease
// to another claim gets false and the other's work goes on.
bool PgVerifiedStore::Refuse(const std::string& ticketId, const std::string& holder, const std::string& reason) {
    std::lock_guard lock(mutex_);
    const std::string params[] = {ticketId, holder, reason};
    return session_->Run("refuse", params).Rows() == 1;
}

// Deletes the client's earliest ticket that was issued at or after `since` and not started, the
// same set CountUnstarted counts, so a true result lowers that count by one. A ticket locked by
// another transaction is passed over.
bool PgVerifiedStore::RetireOldestUnstarted(const std::string& client, UnixMs since) {
    std::lock_guard lock(mutex_);
    const std::string params[] = {client, std::to_string(since)};
    return session_->Run("retire_unstarted", params).Rows() == 1;
}

// A ticket whose replay was dropped gives nullopt, just like an unknown id.
std::optional<std::string> PgVerifiedStore::SubmittedReplay(const std::string& ticketId) {
    std::lock_guard lock(mutex_);
    const std::string params[] = {ticketId};
    const PgResult found = session_->Run("replay", params);
    if (found.Rows() != 1) return std::nullopt;
    return FromHex(found.Text(0, 0));
}

VerifiedStore::Acceptance PgVerifiedStore::Accept(const std::string& holder, const Ticket& ticket,
                                                  const VerifiedEntry& entry) {
    std::lock_guard lock(mutex_);
    // The checks and both writes share one transaction, so no entry can appear without its ticket
    // being marked accepted. An early return still commits, but nothing has been written by then.
    return InTransaction(*session_, [&] {
        const std::string held[] = {ticket.id, holder};
        // Locks the ticket's row until the commit, so that no other claim can take it between this
        // check and the writes.
        if (session_->Run(kHoldsVerification.name, held).Rows() != 1) return Acceptance::AlreadyDecided;
        const std::string add[] = {entry.id, entry.name, std::to_string(entry.timeMs), std::to_string(entry.addedMs),
                                   ticket.id};
        // Copies the replay from the ticket's row, so it must come before the ticket is marked,
        // which clears it. When the entry id is taken, the ticket stays verifying under the same
        // holder, who can try again with another id.
        if (session_->Run("add_entry", add).Rows() != 1) return Acceptance::IdTaken;
        const std::string decided[] = {ticket.id, entry.id};
        session_->Run(kMarkAccepted.name, decided);
        return Acceptance::Made;
    });
}

// A count gives one row even when nothing matches, so the result can be read without a check.
int PgVerifiedStore::CountUnstarted(const std::string& client, UnixMs since) {
    std::lock_guard lock(mutex_);
    const std::string params[] = {client, std::to_string(since)};
    return static_cast<int>(session_->Run("unstarted", params).Int(0, 0));
}

// Tickets waiting or being verified stay however old they are. Entries carry their own copy of the
// replay and outlive their tickets.
void PgVerifiedStore::Prune(UnixMs before) {
    std::lock_guard lock(mutex_);
    const std::string params[] = {std::to_string(before)};
    session_->Run("prune", params);
}

// The longest time comes first; equal times go by when they were added, then by insertion order.
// The "place" statement repeats this order, and the two must change together.
std::vector<VerifiedEntry> PgVerifiedStore::Top(int maxEntries) {
    std::lock_guard lock(mutex_);
    const std::string params[] = {std::to_string(maxEntries)};
    const PgResult found = session_->Run("top", params);
    std::vector<VerifiedEntry> entries;
    for (int row = 0; row < found.Rows(); ++row) {
        entries.push_back(
            {found.Text(row, 0), found.Text(row, 1), static_cast<int>(found.Int(row, 2)), found.Int(row, 3)});
    }
    return entries;
}

// One more than the number of entries ranked ahead, or 0 for an unknown id. With times 900, 700
// and 700, the later 700 has two ahead of it and is in place 3.
int PgVerifiedStore::PlaceOf(const std::string& entryId) {
    std::lock_guard lock(mutex_);
    const std::string params[] = {entryId};
    const PgResult found = session_->Run("place", params);
    return found.Rows() == 1 ? static_cast<int>(found.Int(0, 0)) : 0;
}

std::optional<std::string> PgVerifiedStore::EntryReplay(const std::string& entryId) {
    std::lock_guard lock(mutex_);
    const std::string params[] = {entryId};
    const PgResult found = session_->Run("entry_replay", params);
    if (found.Rows() != 1) return std::nullopt;
    return FromHex(found.Text(0, 0));
}

// Deletes the entry with its replay; the ticket it came from remains accepted.
bool PgVerifiedStore::RemoveEntry(const std::string& entryId) {
    std::lock_guard lock(mutex_);
    const std::string params[] = {entryId};
    return session_->Run("remove_entry", params).Rows() == 1;
}

// The four counts come from one statement and so from one view of the data: a ticket that changes
// state meanwhile is not counted twice. The last one takes waiting and verifying tickets together,
// whatever their age.
VerifiedCounts PgVerifiedStore::Count(UnixMs issuedSince, UnixMs startedSince) {
    std::lock_guard lock(mutex_);
    const std::string params[] = {std::to_string(issuedSince), std::to_string(startedSince)};
    const PgResult found = session_->Run("count", params);
    if (found.Rows() != 1) return {};
    return {found.Int(0, 0), found.Int(0, 1), found.Int(0, 2), found.Int(0, 3)};
}

}  // namespace lbserver
