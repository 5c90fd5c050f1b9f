/*
 * Picks PostgreSQL when `db` is its URL; anything else goes to SQLite as a path.
 */
#include "DailyStore.h"

#include "BoardStore.h"

namespace lbserver {

std::unique_ptr<DailyStore> OpenDailyStore(const std::string& db) {
    if (IsPostgresUrl(db)) return OpenPgDailyStore(db);
    return OpenSqliteDailyStore(db);
}

}  // namespace lbserver
