// The daily board in the board's SQLite file, on a connection of its own: tables
// `verified_daily_seeds`, `verified_daily_tickets`, `verified_daily_entries`,
// `verified_period_rows` and `verified_rank_blocks` (with the triggers that keep the all-time board's blocks).

#include "DailyStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>

#include "SqliteStatement.h"
#include "SqliteVerifiedRows.h"

namespace lbserver {

namespace {

// Levels 0..30 of the rank blocks, as a table the block statements join.
constexpr const char* kLevels =
    "WITH RECURSIVE levels(level) AS (SELECT 0 UNION ALL SELECT level + 1 FROM levels WHERE level < 30)"
    " INSERT INTO verified_rank_levels(level) SELECT level FROM levels WHERE true ON CONFLICT DO NOTHING";

// Run in this order on opening, and written so that a repeat run changes nothing. `kLevels` fills
// `verified_rank_levels`, so it must follow that table's creation, and the index on
// `verified_entries` needs that table to exist already. The CHECK on `time_ms` keeps the rank key
// 2147483647 - time_ms from going negative. The index on `verified_period_rows(id)` serves the
// triggers, which look a row up by id alone, while the primary key starts with the board.
constexpr const char* kSchema[] = {
    "CREATE TABLE IF NOT EXISTS verified_daily_seeds(day TEXT PRIMARY KEY, seed INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS verified_daily_tickets(ticket TEXT PRIMARY KEY, day TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS verified_daily_entries("
    " seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL UNIQUE, day TEXT NOT NULL, name TEXT NOT NULL,"
    " time_ms INTEGER NOT NULL CHECK(time_ms BETWEEN 0 AND 2147483647), added INTEGER NOT NULL,"
    " ticket TEXT NOT NULL, counted INTEGER NOT NULL, replay BLOB NOT NULL)",
    "CREATE INDEX IF NOT EXISTS verified_daily_entries_rank"
    " ON verified_daily_entries(day, counted, time_ms DESC, added ASC, seq ASC)",
    "CREATE INDEX IF NOT EXISTS verified_daily_entries_name"
    " ON verified_daily_entries(day, name, counted)",
    "CREATE INDEX IF NOT EXISTS verified_entries_name ON verified_entries(name, time_ms DESC, added ASC, seq ASC)",
    "CREATE TABLE IF NOT EXISTS verified_period_rows(board TEXT NOT NULL, id TEXT NOT NULL, name TEXT NOT NULL,"
    " time_ms INTEGER NOT NULL, added INTEGER NOT NULL, seq INTEGER NOT NULL, PRIMARY KEY(board, id)) WITHOUT ROWID",
    "CREATE INDEX IF NOT EXISTS verified_period_rows_rank ON verified_period_rows(board, time_ms DESC, added, seq)",
    "CREATE INDEX IF NOT EXISTS verified_period_rows_name ON verified_period_rows(board, name, time_ms DESC, added, "
    "seq)",
    "CREATE INDEX IF NOT EXISTS verified_period_rows_id ON verified_period_rows(id)",
    "CREATE TABLE IF NOT EXISTS verified_rank_levels(level INTEGER PRIMARY KEY)",
    kLevels,
    "CREATE TABLE IF NOT EXISTS verified_rank_blocks(board TEXT NOT NULL, level INTEGER NOT NULL,"
    " block INTEGER NOT NULL, n INTEGER NOT NULL, PRIMARY KEY(board, level, block)) WITHOUT ROWID",
};

// The all-time board's entries, and their copies on the boards of their week and month, with the
// blocks of all three; the triggers keep them whatever adds or removes an entry. A board whose
// entries predate them has them built once, in the transaction that adds the triggers.
#define WEEK_OF(row) "'week:' || date(" row ".added / 1000, 'unixepoch', 'weekday 0', '-6 days')"
// Like the week, the month is taken in UTC from `added`, which is in milliseconds. The week is
// named by its Monday: 'weekday 0' moves a Wednesday forward to Sunday and six days back gives
// Monday, while a Sunday stays put and so falls in the week that began the Monday before.
#define MONTH_OF(row) "'month:' || strftime('%Y-%m', " row ".added / 1000, 'unixepoch')"
// Finds the period boards through the rows stored under the entry's id, so those rows must exist
// whenever this is evaluated. That is why the insert trigger adds them before it counts, and the
// delete trigger removes them only after it has uncounted.
#define BOARDS_OF(row) \
    "(SELECT 'all' AS board UNION ALL SELECT board FROM verified_period_rows WHERE id = " row ".id) boards"

// A block at level L counts the rows whose key, 2147483647 - time_ms, shifted right by L gives the
// block's number, so a longer time has a smaller key. The statements after the two triggers
// rebuild the rows and blocks from `verified_entries`. They clear old values first, since the
// plain inserts would otherwise collide with them, but leave the blocks of 'day:' boards, which
// `Count` keeps and this rebuild doesn't recreate.
constexpr const char* kAllTimeTriggers[] = {
    "CREATE TRIGGER verified_entries_counted AFTER INSERT ON verified_entries BEGIN"
    " INSERT INTO verified_period_rows(board, id, name, time_ms, added, seq) VALUES"
    "  (" WEEK_OF("NEW") ", NEW.id, NEW.name, NEW.time_ms, NEW.added, NEW.seq),"
    "  (" MONTH_OF("NEW") ", NEW.id, NEW.name, NEW.time_ms, NEW.added, NEW.seq);"
    " INSERT INTO verified_rank_blocks(board, level, block, n)"
    "  SELECT boards.board, level, (2147483647 - NEW.time_ms) >> level, 1 FROM verified_rank_levels, " BOARDS_OF("NEW")
    "  WHERE true ON CONFLICT(board, level, block) DO UPDATE SET n = n + 1;"
    " END",
    "CREATE TRIGGER verified_entries_uncounted AFTER DELETE ON verified_entries BEGIN"
    " UPDATE verified_rank_blocks SET n = n - 1 WHERE (board, level, block) IN"
    "  (SELECT boards.board, level, (2147483647 - OLD.time_ms) >> level FROM verified_rank_levels, " BOARDS_OF("OLD")
    "  );"
    " DELETE FROM verified_period_rows WHERE id = OLD.id;"
    " END",
    "DELETE FROM verified_period_rows",
    "DELETE FROM verified_rank_blocks WHERE board NOT LIKE 'day:%'",
    "INSERT INTO verified_period_rows(board, id, name, time_ms, added, seq)"
    " SELECT " WEEK_OF("e") ", id, name, time_ms, added, seq FROM verified_entries e UNION ALL"
    " SELECT " MONTH_OF("e") ", id, name, time_ms, added, seq FROM verified_entries e",
    "INSERT INTO verified_rank_blocks(board, level, block, n)"
    " SELECT 'all', level, (2147483647 - time_ms) >> level, count(*) FROM verified_entries, verified_rank_levels"
    " GROUP BY level, (2147483647 - time_ms) >> level",
    "INSERT INTO verified_rank_blocks(board, level, block, n)"
    " SELECT board, level, (2147483647 - time_ms) >> level, count(*) FROM verified_period_rows, verified_rank_levels"
    " GROUP BY board, level, (2147483647 - time_ms) >> level",
};

// Reads four neighbouring columns from `first` on, so a SELECT that feeds it must list id, name,
// time_ms and added in just that order.
VerifiedEntry EntryFrom(const Statement& row, int first) {
    return {row.Text(first), row.Text(first + 1), static_cast<int>(row.Int(first + 2)), row.Int(first + 3)};
}

}  // namespace

// The methods that read or change the board lock `mutex_` and then use the one connection.
// `Count`, `Around` and `Place` take no lock: they expect the caller to hold it, and must not call
// the public methods, because a `std::mutex` can't be locked twice by one thread.
class SqliteDailyStore final : public DailyStore {
public:
    explicit SqliteDailyStore(const std::string& path);
    ~SqliteDailyStore() override;
    SqliteDailyStore(const SqliteDailyStore&) = delete;
    SqliteDailyStore& operator=(const SqliteDailyStore&) = delete;

    std::uint64_t SeedOf(const std::string& day, const std::function<std::uint64_t()>& draw) override;
    std::optional<std::uint64_t> KeptSeed(const std::string& day) override;
    void MarkDaily(const std::string& ticketId, const std::string& day) override;
    std::optional<std::string> DayOfTicket(const std::string& ticketId) override;
    VerifiedStore::Acceptance Accept(const std::string& holder, const Ticket& ticket, const VerifiedEntry& entry,
                                     const std::string& day) override;
    std::vector<VerifiedEntry> Top(const std::string& day, int maxEntries) override;
    int PlaceOf(const std::string& entryId) override;
    std::optional<std::string> EntryReplay(const std::string& entryId) override;
    RankView RankOf(const std::string& name, int around) override;
    RankView RankOf(const std::string& day, const std::string& name, int around) override;
    std::vector<VerifiedEntry> PeriodTop(const std::string& board, int maxEntries) override;
    RankView PeriodRankOf(const std::string& board, const std::string& name, int around) override;

private:
    struct Scope;
    void Count(const std::string& board, int timeMs, int delta);
    RankView Around(const Scope& scope, const std::string& name, int around);
    int Place(const Scope& scope, int timeMs, std::int64_t added, std::int64_t seq);

    std::mutex mutex_;
    // Owned by this object, from the constructor's `OpenBoardFile` to the destructor's
    // `sqlite3_close`; copying is deleted so that two objects can't close the same handle.
    sqlite3* db_ = nullptr;
};

// Where a board's rows are: the all-time board is the verified board's own table; a day's board is
// the day's counted rows; a period's board its rows of verified_period_rows. `where` takes the day as ?9, which every
// statement on a scope names (so that ?1..?9 may all be bound).
struct SqliteDailyStore::Scope {
    // Spliced into the SQL text together with `where`, so both must be literals from this code.
    // Values that come from callers go into `board` and `day`, which are bound as parameters.
    std::string table;
    std::string where;  // Ends in AND.
    std::string board;  // Its rank blocks.
    std::string day;    // Or the period's board.
};

SqliteDailyStore::SqliteDailyStore(const std::string& path)
    : db_(OpenBoardFile(path, [](sqlite3* db) {
          for (const char* sql : kSchema) Statement(db, sql).Run();
          // CREATE TRIGGER has no IF NOT EXISTS here, and the rebuild reads the whole of
          // `verified_entries`. The presence of this one trigger therefore stands for the complete
          // list having run. A change to `kAllTimeTriggers` won't reach a file that already has
          // the trigger.
          Statement triggers(
              db, "SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND name = 'verified_entries_counted'");
          if (triggers.Step()) return;
          for (const char* sql : kAllTimeTriggers) Statement(db, sql).Run();
      })) {}

SqliteDailyStore::~SqliteDailyStore() { sqlite3_close(db_); }

// The first seed stored for a day wins. The method tries to insert a new draw, which does nothing
// if the day has one, then reads back what the table holds, so callers with different draws get
// the same answer.
std::uint64_t SqliteDailyStore::SeedOf(const std::string& day, const std::function<std::uint64_t()>& draw) {
    std::lock_guard lock(mutex_);
    Statement keep(db_, "INSERT INTO verified_daily_seeds(day, seed) VALUES(?1, ?2) ON CONFLICT(day) DO NOTHING");
    keep.BindText(1, day);
    // `draw` is called even when the day already has a seed, and under the lock, so it must not
    // call back into this store. The cast keeps all 64 bits in SQLite's signed integer:
    // 18446744073709551615 is stored as -1, and the cast on reading turns it back.
    keep.BindInt(2, static_cast<std::int64_t>(draw()));
    keep.Run();
    Statement kept(db_, "SELECT seed FROM verified_daily_seeds WHERE day = ?1");
    kept.BindText(1, day);
    if (!kept.Step()) throw std::runtime_error("the day's seed was not kept");
    return static_cast<std::uint64_t>(kept.Int(0));
}

// Unlike `SeedOf`, this never creates a seed: a day without one gives nullopt.
std::optional<std::uint64_t> SqliteDailyStore::KeptSeed(const std::string& day) {
    std::lock_guard lock(mutex_);
    Statement kept(db_, "SELECT seed FROM verified_daily_seeds WHERE day = ?1");
    kept.BindText(1, day);
    if (!kept.Step()) return std::nullopt;
    return static_cast<std::uint64_t>(kept.Int(0));
}

// A ticket keeps the first day it was marked with; marking it again, even with another day,
// changes nothing.
void SqliteDailyStore::MarkDaily(const std::string& ticketId, const std::string& day) {
    std::lock_guard lock(mutex_);
    Statement mark(db_, "INSERT INTO verified_daily_tickets(ticket, day) VALUES(?1, ?2) ON CONFLICT DO NOTHING");
    mark.BindText(1, ticketId);
    mark.BindText(2, day);
    mark.Run();
}

std::optional<std::string> SqliteDailyStore::DayOfTicket(const std::string& ticketId) {
    std::lock_guard lock(mutex_);
    Statement select(db_, "SELECT day FROM verified_daily_tickets WHERE ticket = ?1");
    select.BindText(1, ticketId);
    if (!select.Step()) return std::nullopt;
    return select.Text(0);
}

// Adds `delta` to the block holding `timeMs` at each of the 31 levels. A time of 2147483641 has
// key 6, so it touches block 6 at level 0, block 3 at level 1, block 1 at level 2 and block 0
// above that. A -1 must undo an earlier +1 for the same board and time, or later places come out
// wrong. `WHERE true` lets SQLite's parser tell the upsert's ON from a join's.
void SqliteDailyStore::Count(const std::string& board, int timeMs, int delta) {
    Statement count(db_,
                    "INSERT INTO verified_rank_blocks(board, level, block, n)"
                    " SELECT ?1, level, (2147483647 - ?2) >> level, ?3 FROM verified_rank_levels WHERE true"
                    " ON CONFLICT(board, level, block) DO UPDATE SET n = n + excluded.n");
    count.BindText(1, board);
    count.BindInt(2, timeMs);
    count.BindInt(3, delta);
    count.Run();
}

VerifiedStore::Acceptance SqliteDailyStore::Accept(const std::string& holder, const Ticket& ticket,
                                                   const VerifiedEntry& entry, const std::string& day) {
    std::lock_guard lock(mutex_);
    // The check, the new row, the ticket's state and the block counts belong together: if only
    // some were kept, `Place` would count rows that aren't on the board, or miss some that are.
    return InImmediateTransaction(db_, [&] {
        if (!HoldsVerification(db_, ticket.id, holder)) return VerifiedStore::Acceptance::AlreadyDecided;
        // The replay is copied from the ticket's own row, not passed in. The row starts uncounted,
        // and nothing is inserted if its id is already used on either the all-time or the daily
        // board.
        Statement add(db_,
                      "INSERT INTO verified_daily_entries(id, day, name, time_ms, added, ticket, counted, replay)"
                      " SELECT ?1, ?2, ?3, ?4, ?5, id, 0, replay FROM verified_tickets WHERE id = ?6"
                      " AND NOT EXISTS (SELECT 1 FROM verified_entries WHERE id = ?1) ON CONFLICT(id) DO NOTHING");
        add.BindText(1, entry.id);
        add.BindText(2, day);
        add.BindText(3, entry.name);
        add.BindInt(4, entry.timeMs);
        add.BindInt(5, entry.addedMs);
        add.BindText(6, ticket.id);
        add.Run();
        // Must directly follow the insert, because it reports on the connection's latest change.
        if (sqlite3_changes(db_) != 1) return VerifiedStore::Acceptance::IdTaken;
        // `seq` is the table's INTEGER PRIMARY KEY and so its rowid. It is read here, before
        // another insert on this connection could replace the value.
        const std::int64_t seq = sqlite3_last_insert_rowid(db_);
        MarkAccepted(db_, ticket.id, entry.id);

        // At most one row per day and name is counted, the player's best, so this finds one row or
        // none.
        Statement best(db_,
                       "SELECT seq, time_ms, added FROM verified_daily_entries"
                       " WHERE day = ?1 AND name = ?2 AND counted = 1");
        best.BindText(1, day);
        best.BindText(2, entry.name);
        if (best.Step()) {
            const std::int64_t oldSeq = best.Int(0);
            const int oldTime = static_cast<int>(best.Int(1));
            // An equal time wins only if it was added earlier; a full tie leaves the old row
            // counted.
            const bool better = entry.timeMs > oldTime || (entry.timeMs == oldTime && entry.addedMs < best.Int(2));
            // A run that doesn't beat the player's best is still accepted. With 60000 counted, a
            // run of 50000 keeps its row and replay but stays off the board, and the blocks don't
            // change.
            if (!better) return VerifiedStore::Acceptance::Made;
            Statement uncount(db_, "UPDATE verified_daily_entries SET counted = 0 WHERE seq = ?1");
            uncount.BindInt(1, oldSeq);
            uncount.Run();
            // Uses the old row's time, since those are the blocks it was counted in. When 65000
            // replaces 60000, the blocks of 60000 go down here and those of 65000 go up below.
            Count("day:" + day, oldTime, -1);
        }
        Statement counted(db_, "UPDATE verified_daily_entries SET counted = 1 WHERE seq = ?1");
        counted.BindInt(1, seq);
        counted.Run();
        Count("day:" + day, entry.timeMs, 1);
        return VerifiedStore::Acceptance::Made;
    });
}

// Longest time first, with ties going to the earlier entry and then the lower `seq`. `Place` and
// `Around` must keep to the same order, or the ranks would disagree with this list.
std::vector<VerifiedEntry> SqliteDailyStore::Top(const std::string& day, int maxEntries) {
    std::lock_guard lock(mutex_);
    std::vector<VerifiedEntry> entries;
    Statement select(db_,
                     "SELECT id, name, time_ms, added FROM verified_daily_entries WHERE day = ?1 AND counted = 1"
                     " ORDER BY time_ms DESC, added ASC, seq ASC LIMIT ?2");
    select.BindText(1, day);
    // SQLite reads a negative LIMIT as no limit, so a negative `maxEntries` returns the whole
    // board.
    select.BindInt(2, maxEntries);
    while (select.Step()) entries.push_back(EntryFrom(select, 0));
    return entries;
}

// Gives the 1-based place without counting all the longer times row by row. Each 1 bit in the key
// picks the block just before the key's own at that level, and together these cover all smaller
// keys once. For key 6, binary 110, level 1 gives block 2 (keys 4 and 5) and level 2 gives block 0
// (keys 0 to 3), so keys 0 to 5 are summed.
int SqliteDailyStore::Place(const Scope& scope, int timeMs, std::int64_t added, std::int64_t seq) {
    // The levels first (SQLite keeps a CROSS JOIN's order): at most 31 lookups of one block each.
    Statement longer(db_,
                     "SELECT coalesce(sum(n), 0) FROM verified_rank_levels l CROSS JOIN verified_rank_blocks b"
                     " ON b.board = ?1 AND b.level = l.level AND b.block = (?2 >> l.level) - 1"
                     " WHERE (?2 >> l.level) & 1 = 1");
    longer.BindText(1, scope.board);
    // `RankKey` must give the same key as the 2147483647 - time_ms written out in `Count` and the
    // triggers, or the lookups would hit the wrong blocks.
    longer.BindInt(2, RankKey(timeMs));
    longer.Step();
    const std::int64_t above = longer.Int(0);
    // Blocks can't order equal times, so the ties ahead of this row are counted directly. With 4
    // longer times and 2 earlier ties the place is 1 + 4 + 2 = 7.
    Statement level(db_, ("SELECT count(*) FROM " + scope.table + " WHERE " + scope.where +
                          " time_ms = ?1 AND (added < ?2 OR (added = ?2 AND seq < ?3))")
                             .c_str());
    level.BindInt(1, timeMs);
    level.BindInt(2, added);
    level.BindInt(3, seq);
    level.BindText(9, scope.day);
    level.Step();
    return static_cast<int>(1 + above + level.Int(0));
}

// Returns 0, which is no real place, for an unknown id and also for an entry that isn't its
// player's counted one.
int SqliteDailyStore::PlaceOf(const std::string& entryId) {
    std::lock_guard lock(mutex_);
    Statement select(db_, "SELECT day, time_ms, added, seq FROM verified_daily_entries WHERE id = ?1 AND counted = 1");
    select.BindText(1, entryId);
    if (!select.Step()) return 0;
    const std::string day = select.Text(0);
    const Scope scope{"verified_daily_entries", "day = ?9 AND counted = 1 AND", "day:" + day, day};
    return Place(scope, static_cast<int>(select.Int(1)), select.Int(2), select.Int(3));
}

// Doesn't look at `counted`, so the replay of a run that was beaten by the same player can still
// be fetched.
std::optional<std::string> SqliteDailyStore::EntryReplay(const std::string& entryId) {
    std::lock_guard lock(mutex_);
    Statement select(db_, "SELECT replay FROM verified_daily_entries WHERE id = ?1");
    select.BindText(1, entryId);
    if (!select.Step()) return std::nullopt;
    return select.Blob(0);
}

// Finds the name's best row, places it, and adds up to `around` rows on each side. A name with no
// row on the board gets an empty view. On the all-time and period boards a name may have several
// rows, and the neighbours can include the player's own others.
RankView SqliteDailyStore::Around(const Scope& scope, const std::string& name, int around) {
    const std::string columns = "SELECT id, name, time_ms, added, seq FROM " + scope.table + " WHERE " + scope.where;
    Statement best(db_, (columns + " name = ?1 ORDER BY time_ms DESC, added ASC, seq ASC LIMIT 1").c_str());
    best.BindText(1, name);
    best.BindText(9, scope.day);
    if (!best.Step()) return {};
    const VerifiedEntry mine = EntryFrom(best, 0);
    const std::int64_t seq = best.Int(4);
    RankView view;
    view.rank = Place(scope, mine.timeMs, mine.addedMs, seq);

    // Each side is the rows of the same time next to it, then those of the times beyond, both in
    // the board's index order.
    const auto side = [&](const char* sameTime, const char* beyond, const char* order) {
        std::vector<VerifiedEntry> rows;
        for (const char* filter : {sameTime, beyond}) {
            // Also keeps the LIMIT below positive, as a negative one would mean no limit. With
            // `around` at 0 neither query runs and the view holds just the player's row.
            if (static_cast<int>(rows.size()) >= around) break;
            Statement select(db_, (columns + filter + order + " LIMIT ?4").c_str());
            select.BindInt(1, mine.timeMs);
            // The `beyond` filter doesn't name ?2 or ?3, but the scope's ?9 makes SQLite accept
            // these bindings all the same.
            select.BindInt(2, mine.addedMs);
            select.BindInt(3, seq);
            select.BindInt(4, around - static_cast<int>(rows.size()));
            select.BindText(9, scope.day);
            while (select.Step()) rows.push_back(EntryFrom(select, 0));
        }
        return rows;
    };
    // Read outwards from the player's row, so that LIMIT keeps the nearest rows, not the top of
    // the board. They arrive nearest first and are reversed afterwards.
    std::vector<VerifiedEntry> above = side(" time_ms = ?1 AND (added < ?2 OR (added = ?2 AND seq < ?3))",
                                            " time_ms > ?1", " ORDER BY time_ms ASC, added DESC, seq DESC");
    const std::vector<VerifiedEntry> below = side(" time_ms = ?1 AND (added > ?2 OR (added = ?2 AND seq > ?3))",
                                                  " time_ms < ?1", " ORDER BY time_ms DESC, added ASC, seq ASC");
    std::reverse(above.begin(), above.end());
    // The rows are adjacent in board order, so their ranks follow from one place: at rank 10 with
    // 3 rows above, numbering starts at 7.
    int rank = view.rank - static_cast<int>(above.size());
    for (const VerifiedEntry& entry : above) view.rows.push_back({rank++, entry});
    view.rows.push_back({rank++, mine});
    for (const VerifiedEntry& entry : below) view.rows.push_back({rank++, entry});
    return view;
}

RankView SqliteDailyStore::RankOf(const std::string& name, int around) {
    std::lock_guard lock(mutex_);
    // `?9 = ?9` filters nothing out; it is there so that the statement has the ?9 which `Place`
    // and `Around` bind.
    return Around({"verified_entries", "?9 = ?9 AND", "all", ""}, name, around);
}

std::vector<VerifiedEntry> SqliteDailyStore::PeriodTop(const std::string& board, int maxEntries) {
    std::lock_guard lock(mutex_);
    std::vector<VerifiedEntry> entries;
    Statement select(db_,
                     "SELECT id, name, time_ms, added FROM verified_period_rows WHERE board = ?1"
                     " ORDER BY time_ms DESC, added ASC, seq ASC LIMIT ?2");
    select.BindText(1, board);
    select.BindInt(2, maxEntries);
    while (select.Step()) entries.push_back(EntryFrom(select, 0));
    return entries;
}

RankView SqliteDailyStore::PeriodRankOf(const std::string& board, const std::string& name, int around) {
    std::lock_guard lock(mutex_);
    // The board's name serves twice, to pick its rows and its rank blocks, as the triggers store
    // both under the same string.
    return Around({"verified_period_rows", "board = ?9 AND", board, board}, name, around);
}

RankView SqliteDailyStore::RankOf(const std::string& day, const std::string& name, int around) {
    std::lock_guard lock(mutex_);
    // The rows hold the bare day, but the blocks use it with the 'day:' prefix, as `Accept` passes
    // it to `Count`.
    return Around({"verified_daily_entries", "day = ?9 AND counted = 1 AND", "day:" + day, day}, name, around);
}

std::unique_ptr<DailyStore> OpenSqliteDailyStore(const std::string& path) {
    return std::make_unique<SqliteDailyStore>(path);
}

}  // namespace lbserver
