#pragma once
// The verified board in the board's SQLite file, on a connection of its own: tables
// `verified_tickets` (a submission's replay waits in its row) and `verified_entries`.

#include <mutex>
#include <string>

#include "VerifiedStore.h"

struct sqlite3;

namespace lbserver {

class SqliteVerifiedStore final : public VerifiedStore {
public:
    // Opens the board file (which must exist) and adds the tables when they are missing.
    explicit SqliteVerifiedStore(const std::string& path);
    ~SqliteVerifiedStore() override;
    SqliteVerifiedStore(const SqliteVerifiedStore&) = delete;
    SqliteVerifiedStore& operator=(const SqliteVerifiedStore&) = delete;

    bool Insert(const Ticket& ticket) override;
    std::optional<Ticket> Find(const std::string& id) override;
    void Update(const Ticket& ticket) override;
    void Submit(const Ticket& ticket, const std::string& replay) override;
    bool StartIfIssued(const std::string& ticketId, UnixMs startedMs) override;
    bool SubmitIfStarted(const Ticket& ticket, const std::string& replay) override;
    bool Unqueue(const std::string& ticketId) override;
    bool RetireOldestUnstarted(const std::string& client, UnixMs since) override;
    std::optional<std::string> SubmittedReplay(const std::string& ticketId) override;
    Acceptance Accept(const Ticket& ticket, const VerifiedEntry& entry) override;
    std::vector<std::string> Waiting() override;
    int CountUnstarted(const std::string& client, UnixMs since) override;
    void Prune(UnixMs before) override;
    std::vector<VerifiedEntry> Top(int maxEntries) override;
    int PlaceOf(const std::string& entryId) override;
    std::optional<std::string> EntryReplay(const std::string& entryId) override;
    bool RemoveEntry(const std::string& entryId) override;
    VerifiedCounts Count(UnixMs issuedSince, UnixMs startedSince) override;

private:
    // Runs `change` inside one immediate transaction, rolled back when it throws.
    template <typename Change>
    auto InTransaction(Change&& change);

    std::mutex mutex;
    sqlite3* db = nullptr;
};

}  // namespace lbserver
