/*
 * Keeps tickets, waiting replays and verified entries in SQLite behind the VerifiedStore
 * interface, with one raw handle and one mutex as its state. A ticket is inserted, started and
 * submitted; a caller then claims it under a holder name for a lease in milliseconds, and
 * renewing, releasing, refusing or accepting takes a holder name again. The board itself is read
 * through the entry methods.
 */
#pragma once
// The verified board in the board's SQLite file, on a connection of its own: tables
// `verified_tickets` (a submission's replay waits in its row) and `verified_entries`.

#include <mutex>
#include <string>

#include "VerifiedStore.h"

// A forward declaration is enough for the pointer member, so sqlite3.h stays out of the files that
// include this one.
struct sqlite3;

namespace lbserver {

class SqliteVerifiedStore final : public VerifiedStore {
public:
    // Opens the board file (which must exist) and adds the tables when they are missing.
    explicit SqliteVerifiedStore(const std::string& path);
    ~SqliteVerifiedStore() override;
    // A copy would leave two objects holding one raw handle, so copying is deleted.
    SqliteVerifiedStore(const SqliteVerifiedStore&) = delete;
    SqliteVerifiedStore& operator=(const SqliteVerifiedStore&) = delete;

    bool Insert(const Ticket& ticket) override;
    std::optional<Ticket> Find(const std::string& id) override;
    void Update(const Ticket& ticket) override;
    void Submit(const Ticket& ticket, const std::string& replay) override;
    bool StartIfIssued(const std::string& ticketId, UnixMs startedMs) override;
    bool SubmitIfStarted(const Ticket& ticket, const std::string& replay) override;
    Enqueued Enqueue(const Ticket& ticket, const std::string& replay, const QueueBounds& bounds) override;
    std::vector<WaitingSubmission> WaitingSubmissions() override;
    std::optional<VerifyClaim> ClaimNext(const std::string& holder, std::int64_t leaseMs) override;
    bool RenewLease(const std::string& ticketId, const std::string& holder, std::int64_t leaseMs) override;
    bool Release(const std::string& ticketId, const std::string& holder, std::int64_t afterMs,
                 bool countsAsAttempt) override;
    bool Refuse(const std::string& ticketId, const std::string& holder, const std::string& reason) override;
    bool RetireOldestUnstarted(const std::string& client, UnixMs since) override;
    std::optional<std::string> SubmittedReplay(const std::string& ticketId) override;
    Acceptance Accept(const std::string& holder, const Ticket& ticket, const VerifiedEntry& entry) override;
    int CountUnstarted(const std::string& client, UnixMs since) override;
    void Prune(UnixMs before) override;
    std::vector<VerifiedEntry> Top(int maxEntries) override;
    int PlaceOf(const std::string& entryId) override;
    std::optional<std::string> EntryReplay(const std::string& entryId) override;
    bool RemoveEntry(const std::string& entryId) override;
    VerifiedCounts Count(UnixMs issuedSince, UnixMs startedSince) override;

private:
    // Under the lock.
    bool SubmitLocked(const Ticket& ticket, const std::string& replay);
    std::vector<WaitingSubmission> WaitingLocked();

    // Not recursive: a method that holds it must use the Locked helpers and must not call a method
    // that locks it again.
    std::mutex mutex_;
    sqlite3* db_ = nullptr;
};

}  // namespace lbserver
