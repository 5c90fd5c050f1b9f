#pragma once
// The board in one SQLite file (WAL, synchronous=FULL): tables `meta` (the codes) and `scores`,
// and the verified board's tables beside them (SqliteVerifiedStore).

#include <memory>
#include <mutex>
#include <string>

#include "BoardStore.h"

struct sqlite3;

namespace lbserver {

class SqliteStore final : public BoardStore {
public:
    // Opens an existing board or creates a new one when `path` does not exist; an empty, damaged or
    // foreign file is refused. Throws std::runtime_error.
    explicit SqliteStore(const std::string& path);
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    Codes GetCodes() override;
    void SetCodes(const Codes& codes) override;
    std::uint64_t Add(std::span<const Entry> entries, int maxStoredRows) override;
    std::vector<Entry> Top(int maxRows) override;
    bool Remove(const std::string& name) override;
    std::int64_t RowCount() override;
    std::uint64_t ChangeStamp() override;
    void Backup(const std::string& file) override;
    bool TakesWrites() override;
    std::unique_ptr<VerifiedStore> OpenVerifiedStore() override;

private:
    struct Prepared;

    void Exec(const char* sql);
    // The connection's data version; the caller holds `mutex`.
    std::uint64_t DataVersion();

    std::mutex mutex_;
    sqlite3* db_ = nullptr;
    std::unique_ptr<Prepared> prepared_;
    std::string path_;
};

}  // namespace lbserver
