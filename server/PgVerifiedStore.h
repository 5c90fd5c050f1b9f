#pragma once
// The verified board in the board's PostgreSQL database: tables `rollguard_verified_tickets` (a
// submission's replay waits in its row) and `rollguard_verified_entries`, on one durable session.
// Several instances may share them, and the queue of submissions waiting for verification in them.

#include <memory>
#include <mutex>
#include <string>

#include "VerifiedStore.h"

namespace lbserver {

class PgConnection;

class PgVerifiedStore final : public VerifiedStore {
public:
    // Connects and adds the tables when they are missing; throws std::runtime_error.
    explicit PgVerifiedStore(const std::string& url);
    ~PgVerifiedStore() override;
    PgVerifiedStore(const PgVerifiedStore&) = delete;
    PgVerifiedStore& operator=(const PgVerifiedStore&) = delete;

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
    std::vector<WaitingSubmission> WaitingLocked();  // Under the lock.

    std::mutex mutex_;
    std::unique_ptr<PgConnection> session_;
};

}  // namespace lbserver
