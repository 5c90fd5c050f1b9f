#pragma once
// The board in PostgreSQL, shared by every service instance that points at the same database:
// one row per name with its best score, the two codes, a change counter that every committed
// change raises, and the per-address state of the repeat rule and of the add limit. An add batch
// is answered only after its COMMIT (synchronous_commit is forced on for the writing session).
// Every statement is prepared; values travel as bound parameters only.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "BoardStore.h"

namespace lbserver {

class PgConnection;

class PgStore final : public BoardStore {
public:
    // Connects, creates the tables of an empty database and its random codes (once, even when several
    // instances start together); a board that lost or garbled its codes is refused. Throws
    // std::runtime_error with a clear message.
    explicit PgStore(const std::string& url);
    ~PgStore() override;
    PgStore(const PgStore&) = delete;
    PgStore& operator=(const PgStore&) = delete;

    Codes GetCodes() override;
    void SetCodes(const Codes& codes) override;
    std::uint64_t Add(std::span<const Entry> entries, int maxStoredRows) override;
    std::vector<Entry> Top(int maxRows) override;
    bool Remove(const std::string& name) override;
    std::int64_t RowCount() override;
    // The board's change counter less the changes this store committed itself.
    std::uint64_t ChangeStamp() override;
    // Refused: a PostgreSQL board is backed up with pg_dump.
    void Backup(const std::string& file) override;
    // The verified board's tables in the same database (PgVerifiedStore).
    std::unique_ptr<VerifiedStore> OpenVerifiedStore() override;
    // The repeat rule and the add limit kept in the database, by the database's clock.
    std::unique_ptr<RequestLimits> MakeLimits(const LimitRules& rules) override;

    class Session;

private:
    friend class PgLimits;
    // A session for the short per-request statements, handed back to the pool when it goes.
    Session Borrow();
    void GiveBack(std::unique_ptr<PgConnection> connection);
    void CreateSchemaAndCodes();
    // Runs `write` on the durable session inside one transaction.
    template <typename Write>
    void InTransaction(Write&& write);

    const std::string url_;
    std::mutex writerMutex_;
    std::unique_ptr<PgConnection> writer_;
    std::atomic<std::uint64_t> ownChanges_ = 0;
    std::mutex poolMutex_;
    std::vector<std::unique_ptr<PgConnection>> idle_;
};

}  // namespace lbserver
