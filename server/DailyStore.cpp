#include "DailyStore.h"

#include "BoardStore.h"
#include "PgDailyStore.h"
#include "SqliteDailyStore.h"

namespace lbserver {

std::unique_ptr<DailyStore> OpenDailyStore(const std::string& db) {
    if (IsPostgresUrl(db)) return std::make_unique<PgDailyStore>(db);
    return std::make_unique<SqliteDailyStore>(db);
}

}  // namespace lbserver
