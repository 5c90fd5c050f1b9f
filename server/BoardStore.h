#pragma once
// Where the board lives: the rows (one per name, holding that name's best score) and the two codes.
// Every method may be called from any thread; an implementation serialises its own access.
// Every method reports a failure by throwing std::runtime_error, with a message fit for the log.
// An add is durable (committed) before Add returns.

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Codes.h"

namespace lbserver {

class VerifiedStore;

struct Entry {
    std::string name;
    int score = 0;               // Milliseconds, 0..INT32_MAX.
    std::int64_t addedUnix = 0;  // Seconds since the Unix epoch, UTC.
};

using SteadyTime = std::chrono::steady_clock::time_point;

// The rules that keep one client from flooding the board.
struct LimitRules {
    std::chrono::milliseconds repeatWindow{1000};  // An identical add within this is a repeat.
    double addsPerSecond = 0;                      // Token refill per client address; 0: no limit.
    double addBurst = 0;                           // Bucket size; at least 1 when a limit is set.
};

// The per-client state behind the repeat rule and the add limit. Shared between service instances
// when the store is (an implementation may keep it in the database and ignore `now`).
class RequestLimits {
public:
    virtual ~RequestLimits() = default;
    // True when `target` is the same client's previous add target and came within the window;
    // records `target` as the client's latest either way.
    virtual bool IsRepeatedAdd(const std::string& client, const std::string& target, SteadyTime now) = 0;
    // True (and one token taken) when the client may add now.
    virtual bool TakeAddToken(const std::string& client, SteadyTime now) = 0;
};

// Kept in this process's memory; bounded in the number of clients it remembers.
std::unique_ptr<RequestLimits> MakeMemoryLimits(const LimitRules& rules);

class BoardStore {
public:
    virtual ~BoardStore() = default;

    // The codes as stored now (another process may rotate them: see ChangeStamp).
    virtual Codes GetCodes() = 0;
    // Replaces both codes in one transaction.
    virtual void SetCodes(const Codes& codes) = 0;

    // Applies every entry in one transaction, keeping each name's best; when maxStoredRows > 0 the
    // lowest rows past that many are dropped in the same transaction. Nothing is applied when it throws.
    // Returns the change stamp as of this commit: what ChangeStamp would answer right after it, the
    // same as the caller's last stamp when nobody else has committed since.
    virtual std::uint64_t Add(std::span<const Entry> entries, int maxStoredRows) = 0;

    // Best rows first: score descending, then the earlier entry, then the name.
    virtual std::vector<Entry> Top(int maxRows) = 0;

    // Deletes the name's row; false when there was none.
    virtual bool Remove(const std::string& name) = 0;

    // Rows stored.
    virtual std::int64_t RowCount() = 0;

    // A value that changes whenever someone else (another connection, process or instance) has
    // committed since the previous call; callers compare it with the last one they saw.
    virtual std::uint64_t ChangeStamp() = 0;

    // Whether a write could begin now (the store is writable and not held by another writer for
    // long); a full disk shows only when a commit fails.
    virtual bool TakesWrites() { return true; }

    // A consistent copy of the board written to `file` (mode 0600).
    virtual void Backup(const std::string& file) = 0;

    // The verified board's tickets and entries kept beside this board; throws when this kind of
    // store cannot keep them.
    virtual std::unique_ptr<VerifiedStore> OpenVerifiedStore();

    // The repeat and add-limit state that goes with this board.
    virtual std::unique_ptr<RequestLimits> MakeLimits(const LimitRules& rules) { return MakeMemoryLimits(rules); }
};

// True for a postgresql:// (or postgres://) connection URL.
bool IsPostgresUrl(const std::string& db);

// `db` is a SQLite file path or a PostgreSQL URL. A SQLite file that does not exist is created with
// fresh codes; one that exists but is empty or damaged is refused. Throws std::runtime_error.
std::unique_ptr<BoardStore> OpenBoardStore(const std::string& db);

// The PostgreSQL backend, when built in (ROLLGUARD_WITH_POSTGRES).
std::unique_ptr<BoardStore> OpenPgStore(const std::string& url);

}  // namespace lbserver
