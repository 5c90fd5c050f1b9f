#pragma once
// What the verified board's and the daily board's stores share on the board's SQLite file: a
// connection of their own, immediate transactions, and the decision on a ticket being verified.

#include <sqlite3.h>

#include <functional>
#include <string>
#include <type_traits>

#include "SqliteStatement.h"

namespace lbserver {

// The database's clock in milliseconds since the Unix epoch, as an SQL expression: leases are
// times of the database's clock, whatever the clocks of the machines verifying.
inline constexpr const char* kSqliteNowMs = "CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER)";

// Runs `change` inside one immediate transaction, rolled back when it throws.
template <typename Change>
auto InImmediateTransaction(sqlite3* db, Change&& change) {
    Statement(db, "BEGIN IMMEDIATE").Run();
    try {
        if constexpr (std::is_void_v<decltype(change())>) {
            change();
            Statement(db, "COMMIT").Run();
        } else {
            auto result = change();
            Statement(db, "COMMIT").Run();
            return result;
        }
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// Opens the board file (which must exist) for durable commits and runs `setUp` in one immediate
// transaction; throws std::runtime_error.
sqlite3* OpenBoardFile(const std::string& path, const std::function<void(sqlite3*)>& setUp);

// True when `holder` verifies the ticket now (its lease may have run out, but nobody took it since).
bool HoldsVerification(sqlite3* db, const std::string& ticketId, const std::string& holder);
// The ticket accepted as the entry `entryId`, its replay and lease dropped.
void MarkAccepted(sqlite3* db, const std::string& ticketId, const std::string& entryId);

}  // namespace lbserver
