/*
 * Chooses the store from the database argument: a PostgreSQL URL needs a build with that support
 * and throws without it, and any other text goes to SQLite.
 */
#include "BoardStore.h"

#include <stdexcept>

#include "SqliteStore.h"
#include "VerifiedStore.h"

namespace lbserver {

// The fallback for a store that keeps no verified board.
std::unique_ptr<VerifiedStore> BoardStore::OpenVerifiedStore() {
    throw std::runtime_error("this database cannot keep the verified board");
}

bool IsPostgresUrl(const std::string& db) { return db.starts_with("postgresql://") || db.starts_with("postgres://"); }

std::unique_ptr<BoardStore> OpenBoardStore(const std::string& db) {
    if (IsPostgresUrl(db)) {
#ifdef ROLLGUARD_WITH_POSTGRES
        return OpenPgStore(db);
#else
        throw std::runtime_error("this build has no PostgreSQL support");
#endif
    }
    return std::make_unique<SqliteStore>(db);
}

}  // namespace lbserver
