/*
 * Stores tickets and verified entries on a connection of its own to the board file. A ticket goes
 * from issued to started, queued and verifying, and ends accepted or refused; ClaimNext hands it
 * to a holder under a lease, and renewing, releasing, refusing or accepting works only for that
 * holder. These moves test the expected state in their SQL, so of several processes racing for a
 * ticket one wins; Update and Submit write without that test. A mutex covers each public method,
 * and helpers ending in Locked expect it held.
 */
#include "SqliteVerifiedStore.h"

#include <sqlite3.h>

#include <stdexcept>

#include "SqliteStatement.h"
#include "SqliteVerifiedRows.h"

namespace lbserver {

namespace {

// IF NOT EXISTS lets this run at each open. AUTOINCREMENT never hands out a used seq again, so it
// can break ties by order of insertion even after entries are removed. A ticket's replay may be
// NULL, as it is dropped once decided, while an entry's may not.
constexpr const char* kSchema[] = {
    "CREATE TABLE IF NOT EXISTS verified_tickets("
    " id TEXT PRIMARY KEY, seed INTEGER NOT NULL, client TEXT NOT NULL, state TEXT NOT NULL,"
    " issued INTEGER NOT NULL, started INTEGER NOT NULL, arrived INTEGER NOT NULL,"
    " name TEXT NOT NULL, claimed INTEGER NOT NULL, reason TEXT NOT NULL, entry TEXT NOT NULL,"
    " replay BLOB, holder TEXT NOT NULL DEFAULT '', lease_until INTEGER NOT NULL DEFAULT 0,"
    " not_before INTEGER NOT NULL DEFAULT 0, attempts INTEGER NOT NULL DEFAULT 0)",
    "CREATE INDEX IF NOT EXISTS verified_tickets_client ON verified_tickets(client, state, issued)",
    "CREATE INDEX IF NOT EXISTS verified_tickets_state ON verified_tickets(state, arrived)",
    "CREATE TABLE IF NOT EXISTS verified_entries("
    " seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL UNIQUE, name TEXT NOT NULL,"
    " time_ms INTEGER NOT NULL CHECK(time_ms BETWEEN 0 AND 2147483647), added INTEGER NOT NULL,"
    " ticket TEXT NOT NULL, replay BLOB NOT NULL)",
    "CREATE INDEX IF NOT EXISTS verified_entries_rank ON verified_entries(time_ms DESC, added ASC, seq ASC)",
};

// The queue's columns, added to a board that predates them.
constexpr const char* kQueueColumns[][2] = {
    {"holder", "TEXT NOT NULL DEFAULT ''"},
    {"lease_until", "INTEGER NOT NULL DEFAULT 0"},
    {"not_before", "INTEGER NOT NULL DEFAULT 0"},
    {"attempts", "INTEGER NOT NULL DEFAULT 0"},
};

// CREATE TABLE IF NOT EXISTS leaves an older table as it is, so each column is looked up and added
// if missing. The immediate transaction around this keeps two openers from adding the same one,
// and SQLite requires a non-null default to add a NOT NULL column.
void AddQueueColumns(sqlite3* db) {
    for (const auto& [name, type] : kQueueColumns) {
        Statement has(db, "SELECT 1 FROM pragma_table_info('verified_tickets') WHERE name = ?1");
        has.BindText(1, name);
        if (!has.Step())
            Statement(db, (std::string("ALTER TABLE verified_tickets ADD COLUMN ") + name + " " + type).c_str()).Run();
    }
}

// The order is a contract: TicketFrom reads these as columns 0 to 10, BindTicket binds them as ?1
// to ?11, and ClaimNext appends two more behind them.
constexpr const char* kTicketColumns =
    "id, seed, client, state, issued, started, arrived, name, claimed, reason, entry";

Ticket TicketFrom(const Statement& row) {
    Ticket ticket;
    ticket.id = row.Text(0);
    // SQLite integers are signed, so a seed above 2^63-1 is stored as a negative number and cast
    // back without loss: 2^64-1 is kept as -1.
    ticket.seed = static_cast<std::uint64_t>(row.Int(1));
    ticket.client = row.Text(2);
    ticket.state = StateFromName(row.Text(3)).value_or(TicketState::Refused);
    ticket.issuedMs = row.Int(4);
    ticket.startedMs = row.Int(5);
    ticket.arrivedMs = row.Int(6);
    ticket.name = row.Text(7);
    ticket.claimedMs = static_cast<int>(row.Int(8));
    ticket.reason = row.Text(9);
    ticket.entry = row.Text(10);
    return ticket;
}

// Binds every field of the ticket, its id as ?1 and the rest as ?2.. in kTicketColumns' order.
void BindTicket(Statement& statement, const Ticket& ticket) {
    statement.BindText(1, ticket.id);
    statement.BindInt(2, static_cast<std::int64_t>(ticket.seed));
    statement.BindText(3, ticket.client);
    statement.BindText(4, StateName(ticket.state));
    statement.BindInt(5, ticket.issuedMs);
    statement.BindInt(6, ticket.startedMs);
    statement.BindInt(7, ticket.arrivedMs);
    statement.BindText(8, ticket.name);
    statement.BindInt(9, ticket.claimedMs);
    statement.BindText(10, ticket.reason);
    statement.BindText(11, ticket.entry);
}

// Leaves replay, holder, lease and attempts alone, and overwrites the state whatever it was. An
// unknown id updates no row and raises no error.
constexpr const char* kUpdateTicket =
    "UPDATE verified_tickets SET seed = ?2, client = ?3, state = ?4, issued = ?5, started = ?6, arrived = ?7,"
    " name = ?8, claimed = ?9, reason = ?10, entry = ?11 WHERE id = ?1";

}  // namespace

SqliteVerifiedStore::SqliteVerifiedStore(const std::string& path)
    : db_(OpenBoardFile(path, [](sqlite3* db) {
          for (const char* sql : kSchema) Statement(db, sql).Run();
          AddQueueColumns(db);
      })) {}

SqliteVerifiedStore::~SqliteVerifiedStore() { sqlite3_close(db_); }

bool SqliteVerifiedStore::Insert(const Ticket& ticket) {
    std::lock_guard lock(mutex_);
    Statement insert(db_, (std::string("INSERT INTO verified_tickets(") + kTicketColumns +
                           ") VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11) ON CONFLICT(id) DO NOTHING")
                              .c_str());
    BindTicket(insert, ticket);
    insert.Run();
    return sqlite3_changes(db_) == 1;
}

std::optional<Ticket> SqliteVerifiedStore::Find(const std::string& id) {
    std::lock_guard lock(mutex_);
    Statement select(db_, (std::string("SELECT ") + kTicketColumns + " FROM verified_tickets WHERE id = ?1").c_str());
    select.BindText(1, id);
    if (!select.Step()) return std::nullopt;
    return TicketFrom(select);
}

void SqliteVerifiedStore::Update(const Ticket& ticket) {
    std::lock_guard lock(mutex_);
    InImmediateTransaction(db_, [&] {
        Statement update(db_, kUpdateTicket);
        BindTicket(update, ticket);
        update.Run();
        if (ticket.state == TicketState::Refused) {
            Statement drop(db_, "UPDATE verified_tickets SET replay = NULL WHERE id = ?1");
            drop.BindText(1, ticket.id);
            drop.Run();
        }
    });
}

void SqliteVerifiedStore::Submit(const Ticket& ticket, const std::string& replay) {
    std::lock_guard lock(mutex_);
    // Both updates commit together, so a verifier cannot claim the ticket before its replay is
    // there.
    InImmediateTransaction(db_, [&] {
        Statement update(db_, kUpdateTicket);
        BindTicket(update, ticket);
        update.Run();
        Statement keep(db_, "UPDATE verified_tickets SET replay = ?2 WHERE id = ?1");
        keep.BindText(1, ticket.id);
        keep.BindBlob(2, replay);
        keep.Run();
    });
}

bool SqliteVerifiedStore::StartIfIssued(const std::string& ticketId, UnixMs startedMs) {
    std::lock_guard lock(mutex_);
    Statement start(db_,
                    "UPDATE verified_tickets SET state = 'started', started = ?2 WHERE id = ?1 AND state = 'issued'");
    start.BindText(1, ticketId);
    start.BindInt(2, startedMs);
    start.Run();
    return sqlite3_changes(db_) == 1;
}

bool SqliteVerifiedStore::SubmitIfStarted(const Ticket& ticket, const std::string& replay) {
    std::lock_guard lock(mutex_);
    return SubmitLocked(ticket, replay);
}

// Split from SubmitIfStarted because Enqueue already holds the mutex, which cannot be locked
// twice. Seed, client and start time stay as stored, and attempts and delay begin again at zero.
bool SqliteVerifiedStore::SubmitLocked(const Ticket& ticket, const std::string& replay) {
    Statement submit(db_,
                     "UPDATE verified_tickets SET state = ?2, arrived = ?3, name = ?4, claimed = ?5, replay = ?6,"
                     " attempts = 0, not_before = 0 WHERE id = ?1 AND state = 'started'");
    submit.BindText(1, ticket.id);
    submit.BindText(2, StateName(ticket.state));
    submit.BindInt(3, ticket.arrivedMs);
    submit.BindText(4, ticket.name);
    submit.BindInt(5, ticket.claimedMs);
    submit.BindBlob(6, replay);
    submit.Run();
    return sqlite3_changes(db_) == 1;
}

std::vector<WaitingSubmission> SqliteVerifiedStore::WaitingLocked() {
    std::vector<WaitingSubmission> waiting;
    Statement select(db_, "SELECT id, client FROM verified_tickets WHERE state = 'queued' ORDER BY arrived, id");
    while (select.Step()) waiting.push_back({select.Text(0), select.Text(1)});
    return waiting;
}

Enqueued SqliteVerifiedStore::Enqueue(const Ticket& ticket, const std::string& replay, const QueueBounds& bounds) {
    std::lock_guard lock(mutex_);
    // Reading the queue, sending submissions back and storing the new one share a write
    // transaction, so another process cannot change the queue between the reading and the storing.
    return InImmediateTransaction(db_, [&] {
        // Sends a waiting ticket back to started with its submission erased, so it can be
        // submitted again; false when the id is not queued.
        const auto unqueue = [&](const std::string& id) {
            Statement back(db_,
                           "UPDATE verified_tickets SET state = 'started', arrived = 0, name = '', claimed = 0,"
                           " replay = NULL WHERE id = ?1 AND state = 'queued'");
            back.BindText(1, id);
            back.Run();
            return sqlite3_changes(db_) == 1;
        };
        return EnqueueFairly(
            WaitingLocked(), ticket.client, bounds, [&] { return SubmitLocked(ticket, replay); }, unqueue);
    });
}

std::vector<WaitingSubmission> SqliteVerifiedStore::WaitingSubmissions() {
    std::lock_guard lock(mutex_);
    return WaitingLocked();
}

std::optional<VerifyClaim> SqliteVerifiedStore::ClaimNext(const std::string& holder, std::int64_t leaseMs) {
    std::lock_guard lock(mutex_);
    const std::string now = kSqliteNowMs;
    // Takes the earliest arrival that is either queued with its delay over or held under a lease
    // that has run out. With the clock at 1000000 and a lease of 30000, lease_until becomes
    // 1030000 and another holder can take the ticket from 1030001 on. The select and the update
    // are one statement, so two verifiers cannot take the same ticket at once.
    Statement claim(db_, ("UPDATE verified_tickets SET state = 'verifying', holder = ?1, lease_until = " + now +
                          " + ?2, attempts = attempts + 1 WHERE id = (SELECT id FROM verified_tickets"
                          " WHERE (state = 'queued' AND not_before <= " +
                          now +
                          ") OR (state = 'verifying' AND"
                          " lease_until < " +
                          now + ") ORDER BY arrived, id LIMIT 1) RETURNING " + kTicketColumns + ", attempts, replay")
                             .c_str());
    claim.BindText(1, holder);
    claim.BindInt(2, leaseMs);
    if (!claim.Step()) return std::nullopt;
    // The 11 ticket columns fill 0 to 10, so attempts is 11 and replay 12. RETURNING gives values
    // after the update, so attempts includes this claim. The row is copied out before the next
    // step discards it.
    VerifyClaim taken{TicketFrom(claim), claim.Blob(12), static_cast<int>(claim.Int(11))};
    // Outside an explicit transaction the update commits when the statement finishes, so running
    // it to the end makes a failed commit throw here instead of handing out a claim.
    claim.Run();
    return taken;
}

bool SqliteVerifiedStore::RenewLease(const std::string& ticketId, const std::string& holder, std::int64_t leaseMs) {
    std::lock_guard lock(mutex_);
    // The lease is counted from now, not from its old end. A lease already over can still be
    // renewed while nobody else has claimed the ticket; false tells the holder that it no longer
    // has it.
    Statement renew(db_, (std::string("UPDATE verified_tickets SET lease_until = ") + kSqliteNowMs +
                          " + ?3 WHERE id = ?1 AND state = 'verifying' AND holder = ?2")
                             .c_str());
    renew.BindText(1, ticketId);
    renew.BindText(2, holder);
    renew.BindInt(3, leaseMs);
    renew.Run();
    return sqlite3_changes(db_) == 1;
}

bool SqliteVerifiedStore::Release(const std::string& ticketId, const std::string& holder, std::int64_t afterMs,
                                  bool countsAsAttempt) {
    std::lock_guard lock(mutex_);
    // The arrival time is kept, so the ticket returns to its old place in line once the delay is
    // over.
    Statement release(
        db_, (std::string("UPDATE verified_tickets SET state = 'queued', holder = '', lease_until = 0,"
                          " not_before = ") +
              kSqliteNowMs + " + ?3, attempts = attempts - ?4 WHERE id = ?1 AND state = 'verifying' AND holder = ?2")
                 .c_str());
    release.BindText(1, ticketId);
    release.BindText(2, holder);
    release.BindInt(3, afterMs);
    // ClaimNext has already counted this attempt: if it went from 2 to 3, a release that does not
    // count takes it back to 2.
    release.BindInt(4, countsAsAttempt ? 0 : 1);
    release.Run();
    return sqlite3_changes(db_) == 1;
}

bool SqliteVerifiedStore::Refuse(const std::string& ticketId, const std::string& holder, const std::string& reason) {
    std::lock_guard lock(mutex_);
    // A verifier whose ticket was claimed by someone else matches no row, so its late verdict
    // changes nothing.
    Statement refuse(db_,
                     "UPDATE verified_tickets SET state = 'refused', reason = ?3, replay = NULL, holder = '',"
                     " lease_until = 0 WHERE id = ?1 AND state = 'verifying' AND holder = ?2");
    refuse.BindText(1, ticketId);
    refuse.BindText(2, holder);
    refuse.BindText(3, reason);
    refuse.Run();
    return sqlite3_changes(db_) == 1;
}

bool SqliteVerifiedStore::RetireOldestUnstarted(const std::string& client, UnixMs since) {
    std::lock_guard lock(mutex_);
    Statement retire(db_,
                     "DELETE FROM verified_tickets WHERE id = (SELECT id FROM verified_tickets WHERE client = ?1"
                     " AND state = 'issued' AND issued >= ?2 ORDER BY issued, id LIMIT 1)");
    retire.BindText(1, client);
    retire.BindInt(2, since);
    retire.Run();
    return sqlite3_changes(db_) == 1;
}

std::optional<std::string> SqliteVerifiedStore::SubmittedReplay(const std::string& ticketId) {
    std::lock_guard lock(mutex_);
    Statement select(db_, "SELECT replay FROM verified_tickets WHERE id = ?1 AND replay IS NOT NULL");
    select.BindText(1, ticketId);
    if (!select.Step()) return std::nullopt;
    return select.Blob(0);
}

VerifiedStore::Acceptance SqliteVerifiedStore::Accept(const std::string& holder, const Ticket& ticket,
                                                      const VerifiedEntry& entry) {
    std::lock_guard lock(mutex_);
    return InImmediateTransaction(db_, [&] {
        // Checked inside the transaction, so the ticket cannot change hands before the entry is
        // written.
        if (!HoldsVerification(db_, ticket.id, holder)) return Acceptance::AlreadyDecided;
        // The replay is copied from the ticket row, so this has to come before MarkAccepted clears
        // it.
        Statement add(db_,
                      "INSERT INTO verified_entries(id, name, time_ms, added, ticket, replay)"
                      " SELECT ?1, ?2, ?3, ?4, id, replay FROM verified_tickets WHERE id = ?5"
                      " ON CONFLICT(id) DO NOTHING");
        add.BindText(1, entry.id);
        add.BindText(2, entry.name);
        add.BindInt(3, entry.timeMs);
        add.BindInt(4, entry.addedMs);
        add.BindText(5, ticket.id);
        add.Run();
        // Returned, not thrown: the transaction commits with nothing changed, the ticket stays
        // with its holder, and the caller can try another id.
        if (sqlite3_changes(db_) != 1) return Acceptance::IdTaken;
        MarkAccepted(db_, ticket.id, entry.id);
        return Acceptance::Made;
    });
}

int SqliteVerifiedStore::CountUnstarted(const std::string& client, UnixMs since) {
    std::lock_guard lock(mutex_);
    Statement count(db_,
                    "SELECT count(*) FROM verified_tickets WHERE client = ?1 AND state = 'issued' AND issued >= ?2");
    count.BindText(1, client);
    count.BindInt(2, since);
    return count.Step() ? static_cast<int>(count.Int(0)) : 0;
}

void SqliteVerifiedStore::Prune(UnixMs before) {
    std::lock_guard lock(mutex_);
    // Waiting and verifying tickets stay however old. Accepted ones may go, because an entry has
    // its own copy of the replay.
    Statement prune(db_, "DELETE FROM verified_tickets WHERE issued < ?1 AND state NOT IN ('queued', 'verifying')");
    prune.BindInt(1, before);
    prune.Run();
}

std::vector<VerifiedEntry> SqliteVerifiedStore::Top(int maxEntries) {
    std::lock_guard lock(mutex_);
    std::vector<VerifiedEntry> entries;
    // Longer times rank first; PlaceOf repeats this order and has to change with it.
    Statement select(db_,
                     "SELECT id, name, time_ms, added FROM verified_entries"
                     " ORDER BY time_ms DESC, added ASC, seq ASC LIMIT ?1");
    select.BindInt(1, maxEntries);
    while (select.Step()) {
        entries.push_back({select.Text(0), select.Text(1), static_cast<int>(select.Int(2)), select.Int(3)});
    }
    return entries;
}

int SqliteVerifiedStore::PlaceOf(const std::string& entryId) {
    std::lock_guard lock(mutex_);
    // One plus the number of entries ahead. Of times 900, 800 and 800, the later-added 800 has two
    // ahead and is third. An unknown id gives no row, hence 0.
    Statement place(db_,
                    "SELECT 1 + (SELECT count(*) FROM verified_entries o WHERE o.time_ms > e.time_ms"
                    "  OR (o.time_ms = e.time_ms AND (o.added < e.added OR (o.added = e.added AND o.seq < e.seq))))"
                    " FROM verified_entries e WHERE e.id = ?1");
    place.BindText(1, entryId);
    return place.Step() ? static_cast<int>(place.Int(0)) : 0;
}

std::optional<std::string> SqliteVerifiedStore::EntryReplay(const std::string& entryId) {
    std::lock_guard lock(mutex_);
    Statement select(db_, "SELECT replay FROM verified_entries WHERE id = ?1");
    select.BindText(1, entryId);
    if (!select.Step()) return std::nullopt;
    return select.Blob(0);
}

bool SqliteVerifiedStore::RemoveEntry(const std::string& entryId) {
    std::lock_guard lock(mutex_);
    // The ticket row is not touched and goes on naming the removed entry.
    Statement remove(db_, "DELETE FROM verified_entries WHERE id = ?1");
    remove.BindText(1, entryId);
    remove.Run();
    return sqlite3_changes(db_) > 0;
}

VerifiedCounts SqliteVerifiedStore::Count(UnixMs issuedSince, UnixMs startedSince) {
    std::lock_guard lock(mutex_);
    // One SELECT reads the four counts from the same snapshot, in the order the result is filled
    // below. Waiting and verifying tickets count whatever their age.
    Statement count(db_,
                    "SELECT (SELECT count(*) FROM verified_entries),"
                    " (SELECT count(*) FROM verified_tickets WHERE state = 'issued' AND issued >= ?1),"
                    " (SELECT count(*) FROM verified_tickets WHERE state = 'started' AND started >= ?2),"
                    " (SELECT count(*) FROM verified_tickets WHERE state IN ('queued', 'verifying'))");
    count.BindInt(1, issuedSince);
    count.BindInt(2, startedSince);
    if (!count.Step()) return {};
    return {count.Int(0), count.Int(1), count.Int(2), count.Int(3)};
}

}  // namespace lbserver
