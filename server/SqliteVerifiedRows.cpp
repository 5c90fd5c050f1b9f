/*
 * Opens a further connection to the board file with its tables set up, and holds the check and the
 * update that together accept a verified ticket.
 */
#include "SqliteVerifiedRows.h"

#include <stdexcept>

namespace lbserver {

sqlite3* OpenBoardFile(const std::string& path, const std::function<void(sqlite3*)>& setUp) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw std::runtime_error("cannot open database " + path + ": " + message);
    }
    sqlite3_busy_timeout(db, 5000);
    try {
        // Set before the transaction, because SQLite does not allow this setting to change inside
        // one.
        Statement(db, "PRAGMA synchronous=FULL").Run();
        InImmediateTransaction(db, [&] { setUp(db); });
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    return db;
}

bool HoldsVerification(sqlite3* db, const std::string& ticketId, const std::string& holder) {
    Statement held(db,
                   "SELECT 1 FROM verified_tickets WHERE id = ?1 AND state = 'verifying' AND holder = ?2"
                   " AND replay IS NOT NULL");
    held.BindText(1, ticketId);
    held.BindText(2, holder);
    return held.Step();
}

void MarkAccepted(sqlite3* db, const std::string& ticketId, const std::string& entryId) {
    // Matches by id alone, so the caller checks HoldsVerification first in the same transaction;
    // otherwise a ticket taken over by another holder would be accepted.
    Statement decided(db,
                      "UPDATE verified_tickets SET state = 'accepted', entry = ?2, replay = NULL, holder = '',"
                      " lease_until = 0 WHERE id = ?1");
    decided.BindText(1, ticketId);
    decided.BindText(2, entryId);
    decided.Run();
}

}  // namespace lbserver
