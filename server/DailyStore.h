#pragma once
// The daily board's store, beside the verified board's tables in the same database: each UTC day's
// seed (drawn at the first request of its day), the tickets issued for a day, the day's verified
// games (one row per name counts: its best), and the counts that give a rank without a scan, for
// the days, the weeks, the months and the all-time verified board. Every method may be called from any thread and
// throws std::runtime_error when the database fails.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VerifiedStore.h"

namespace lbserver {

struct RankedEntry {
    int rank = 0;  // 1-based.
    VerifiedEntry entry;
};

// A name's place and the rows around it, best first; rank 0 (and no rows) when the name has none.
struct RankView {
    int rank = 0;
    std::vector<RankedEntry> rows;
};

class DailyStore {
public:
    virtual ~DailyStore() = default;

    // The day's seed: the kept one, else `draw()` kept for it. Of instances drawing at once, the
    // first kept wins and all answer it.
    virtual std::uint64_t SeedOf(const std::string& day, const std::function<std::uint64_t()>& draw) = 0;
    // The day's seed when one was drawn.
    virtual std::optional<std::uint64_t> KeptSeed(const std::string& day) = 0;

    // The ticket plays `day`'s game.
    virtual void MarkDaily(const std::string& ticketId, const std::string& day) = 0;
    virtual std::optional<std::string> DayOfTicket(const std::string& ticketId) = 0;

    // As VerifiedStore::Accept, for a ticket of `day`: the entry goes on that day's board, where it
    // replaces the name's row when it is better (a longer time, or an equal time arrived earlier).
    virtual VerifiedStore::Acceptance Accept(const std::string& holder, const Ticket& ticket,
                                             const VerifiedEntry& entry, const std::string& day) = 0;

    // The day's rows, best first (equal times by arrival).
    virtual std::vector<VerifiedEntry> Top(const std::string& day, int maxEntries) = 0;
    // The 1-based place of the entry's row on its day's board; 0 when it has no row there.
    virtual int PlaceOf(const std::string& entryId) = 0;
    virtual std::optional<std::string> EntryReplay(const std::string& entryId) = 0;

    // The name's best row on the all-time verified board (or on `day`'s board) with up to `around`
    // rows above and below it.
    virtual RankView RankOf(const std::string& name, int around) = 0;
    virtual RankView RankOf(const std::string& day, const std::string& name, int around) = 0;

    // A week's or a month's board (Period::board): the all-time board's entries that arrived in it.
    virtual std::vector<VerifiedEntry> PeriodTop(const std::string& board, int maxEntries) = 0;
    virtual RankView PeriodRankOf(const std::string& board, const std::string& name, int around) = 0;
};

// Opens the daily tables in `db` (as --db takes it) beside the verified board's, which must exist.
std::unique_ptr<DailyStore> OpenDailyStore(const std::string& db);
// The store on each kind of database (SqliteDailyStore.cpp, PgDailyStore.cpp).
std::unique_ptr<DailyStore> OpenSqliteDailyStore(const std::string& path);
std::unique_ptr<DailyStore> OpenPgDailyStore(const std::string& url);

// The dyadic blocks that count the entries of a board: for each level L (0..30), a block holds the
// entries whose key `2^31 - 1 - timeMs` shares its bits above L, so that the entries with a longer
// time than t are the sum of at most 31 blocks.
inline constexpr int kRankLevels = 31;
inline constexpr std::int64_t RankKey(int timeMs) { return 2147483647 - static_cast<std::int64_t>(timeMs); }

}  // namespace lbserver
