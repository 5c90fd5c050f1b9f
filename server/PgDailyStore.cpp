// The daily board in the board's PostgreSQL database: tables `rollguard_verified_daily_seeds`,
// `rollguard_verified_daily_tickets`, `rollguard_verified_daily_entries`,
// `rollguard_verified_period_rows` and `rollguard_verified_rank_blocks` (with the trigger that keeps the all-time
// board's blocks), on one durable session. Several instances may share them.

#include "DailyStore.h"

#include <algorithm>

#include "PgConnection.h"
#include "PgVerifiedRows.h"

namespace lbserver {

namespace {

constexpr const char* kSetupLockKey = "7262617266";  // Any constant shared by every instance.

// Run in order at each opening, so each statement must bear being repeated, and a table comes
// before its indexes. The rank blocks count entries by the key 2147483647 - time_ms, where a
// longer time has a smaller key. At each level l from 0 to 30 an entry adds one to block key >> l,
// which spans 2^l keys. The trigger function does this for the all-time, week and month boards, 31
// blocks each, and takes the same blocks down again on a delete. It does not handle updates.
constexpr const char* kSchema[] = {
    "CREATE TABLE IF NOT EXISTS rollguard_verified_daily_seeds(day text PRIMARY KEY, seed bigint NOT NULL)",
    "CREATE TABLE IF NOT EXISTS rollguard_verified_daily_tickets(ticket text PRIMARY KEY, day text NOT NULL)",
    "CREATE TABLE IF NOT EXISTS rollguard_verified_daily_entries("
    " seq bigserial PRIMARY KEY, id text NOT NULL UNIQUE, day text NOT NULL, name text NOT NULL,"
    " time_ms integer NOT NULL CHECK (time_ms >= 0), added bigint NOT NULL, ticket text NOT NULL,"
    " counted boolean NOT NULL, replay bytea NOT NULL)",
    "CREATE INDEX IF NOT EXISTS rollguard_verified_daily_entries_rank"
    " ON rollguard_verified_daily_entries(day, counted, time_ms DESC, added ASC, seq ASC)",
    "CREATE INDEX IF NOT EXISTS rollguard_verified_daily_entries_name"
    " ON rollguard_verified_daily_entries(day, name, counted)",
    "CREATE INDEX IF NOT EXISTS rollguard_verified_entries_name"
    " ON rollguard_verified_entries(name, time_ms DESC, added ASC, seq ASC)",
    "CREATE TABLE IF NOT EXISTS rollguard_verified_rank_blocks(board text NOT NULL, level integer NOT NULL,"
    " block bigint NOT NULL, n bigint NOT NULL, PRIMARY KEY (board, level, block))",
    "CREATE TABLE IF NOT EXISTS rollguard_verified_period_rows(board text NOT NULL, id text NOT NULL,"
    " name text NOT NULL, time_ms integer NOT NULL, added bigint NOT NULL, seq bigint NOT NULL,"
    " PRIMARY KEY (board, id))",
    "CREATE INDEX IF NOT EXISTS rollguard_verified_period_rows_rank"
    " ON rollguard_verified_period_rows(board, time_ms DESC, added, seq)",
    "CREATE INDEX IF NOT EXISTS rollguard_verified_period_rows_name"
    " ON rollguard_verified_period_rows(board, name, time_ms DESC, added, seq)",
    "CREATE INDEX IF NOT EXISTS rollguard_verified_period_rows_id ON rollguard_verified_period_rows(id)",
    "CREATE OR REPLACE FUNCTION rollguard_verified_week(added bigint) RETURNS text LANGUAGE sql IMMUTABLE AS"
    " $f$ SELECT 'week:' || to_char(date_trunc('week', to_timestamp(added / 1000) AT TIME ZONE 'UTC'),"
    " 'YYYY-MM-DD') $f$",
    "CREATE OR REPLACE FUNCTION rollguard_verified_month(added bigint) RETURNS text LANGUAGE sql IMMUTABLE AS"
    " $f$ SELECT 'month:' || to_char(to_timestamp(added / 1000) AT TIME ZONE 'UTC', 'YYYY-MM') $f$",
    "CREATE OR REPLACE FUNCTION rollguard_verified_entries_count() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN"
    " IF TG_OP = 'INSERT' THEN"
    "  INSERT INTO rollguard_verified_period_rows(board, id, name, time_ms, added, seq) VALUES"
    "   (rollguard_verified_week(NEW.added), NEW.id, NEW.name, NEW.time_ms, NEW.added, NEW.seq),"
    "   (rollguard_verified_month(NEW.added), NEW.id, NEW.name, NEW.time_ms, NEW.added, NEW.seq);"
    "  INSERT INTO rollguard_verified_rank_blocks(board, level, block, n)"
    "   SELECT b, l, (2147483647 - NEW.time_ms::bigint) >> l, 1 FROM generate_series(0, 30) l,"
    "   unnest(ARRAY['all', rollguard_verified_week(NEW.added), rollguard_verified_month(NEW.added)]) b"
    "   ON CONFLICT (board, level, block) DO UPDATE SET n = rollguard_verified_rank_blocks.n + 1;"
    "  RETURN NEW;"
    " END IF;"
    " UPDATE rollguard_verified_rank_blocks SET n = n - 1 WHERE (board, level, block) IN"
    "  (SELECT b, l, (2147483647 - OLD.time_ms::bigint) >> l FROM generate_series(0, 30) l,"
    "   unnest(ARRAY['all', rollguard_verified_week(OLD.added), rollguard_verified_month(OLD.added)]) b);"
    " DELETE FROM rollguard_verified_period_rows WHERE id = OLD.id;"
    " RETURN OLD;"
    " END $f$",
};

// The all-time board's blocks follow its entries, however they are added or removed. A board
// whose entries predate the blocks has them built once, in the transaction that adds the trigger.
constexpr const char* kAllTimeTrigger[] = {
    "CREATE TRIGGER rollguard_verified_entries_counted AFTER INSERT OR DELETE ON rollguard_verified_entries"
    " FOR EACH ROW EXECUTE FUNCTION rollguard_verified_entries_count()",
    "DELETE FROM rollguard_verified_period_rows",
    "DELETE FROM rollguard_verified_rank_blocks WHERE board NOT LIKE 'day:%'",
    "INSERT INTO rollguard_verified_period_rows(board, id, name, time_ms, added, seq)"
    " SELECT rollguard_verified_week(added), id, name, time_ms, added, seq FROM rollguard_verified_entries UNION ALL"
    " SELECT rollguard_verified_month(added), id, name, time_ms, added, seq FROM rollguard_verified_entries",
    "INSERT INTO rollguard_verified_rank_blocks(board, level, block, n)"
    " SELECT 'all', l, (2147483647 - time_ms::bigint) >> l, count(*)"
    " FROM rollguard_verified_entries, generate_series(0, 30) l GROUP BY 2, 3",
    "INSERT INTO rollguard_verified_rank_blocks(board, level, block, n)"
    " SELECT board, l, (2147483647 - time_ms::bigint) >> l, count(*)"
    " FROM rollguard_verified_period_rows, generate_series(0, 30) l GROUP BY 1, 2, 3",
};

// These macros join into one SQL literal. The first four columns are in the order EntryFrom reads,
// and seq comes fifth for the tie-break.
#define ROW_COLUMNS "SELECT id, name, time_ms, added, seq FROM "
// Ends in WHERE, so a condition has to follow.
#define ALL_TIME "rollguard_verified_entries WHERE "
// The argument is the number of the parameter that holds the day, usually the last one. It ends in
// AND, so a statement without a further condition puts true there. Uncounted rows stay out of the
// day's board.
#define ON_DAY(n) "rollguard_verified_daily_entries WHERE day = $" #n " AND counted AND "
#define IN_PERIOD(n) "rollguard_verified_period_rows WHERE board = $" #n " AND "
// Rows of the same time that rank above the given one: the earlier added first, then the smaller
// seq. Of two rows added at 100 with seq 7 and 9, the one with 7 is above. The casts state the
// types, as the statements are prepared without any.
#define SAME_ABOVE "time_ms = $1::integer AND (added < $2::bigint OR (added = $2::bigint AND seq < $3::bigint))"
// The exact mirror of SAME_ABOVE, so the row itself is in neither.
#define SAME_BELOW "time_ms = $1::integer AND (added > $2::bigint OR (added = $2::bigint AND seq > $3::bigint))"
// The board's order reversed, so a LIMIT keeps the rows nearest above the given one and not those
// at the top.
#define UPWARDS " ORDER BY time_ms ASC, added DESC, seq DESC"
// The board's order: longest time first, then the earlier added, then the smaller seq. The rank
// indexes are laid out in this order; a change here has to be made there, in UPWARDS, in the tie
// conditions and in Accept's comparison too.
#define DOWNWARDS " ORDER BY time_ms DESC, added ASC, seq ASC"

// Scope picks statements by suffix, so ties, best, above_ and below_ need an _all, a _day and a
// _period form with their parameters in the same order. The statement "longer" counts the keys
// below a given one by its set bits, one block for each. Key 6, binary 110, takes block 2 of level
// 1 (keys 4 and 5) and block 0 of level 2 (keys 0 to 3), together 0 to 5. That is at most 31
// blocks, however large the board.
constexpr StatementText kStatements[] = {
    {"keep_seed",
     "INSERT INTO rollguard_verified_daily_seeds(day, seed) VALUES ($1, $2::bigint) ON CONFLICT (day) DO NOTHING"},
    {"seed", "SELECT seed FROM rollguard_verified_daily_seeds WHERE day = $1"},
    {"mark", "INSERT INTO rollguard_verified_daily_tickets(ticket, day) VALUES ($1, $2) ON CONFLICT DO NOTHING"},
    {"ticket_day", "SELECT day FROM rollguard_verified_daily_tickets WHERE ticket = $1"},
    kHoldsVerification,
    kMarkAccepted,
    {"add",
     "INSERT INTO rollguard_verified_daily_entries(id, day, name, time_ms, added, ticket, counted, replay)"
     " SELECT $1::text, $2::text, $3::text, $4::integer, $5::bigint, id, false, replay FROM rollguard_verified_tickets "
     "WHERE id = $6"
     " AND NOT EXISTS (SELECT 1 FROM rollguard_verified_entries WHERE id = $1) ON CONFLICT (id) DO NOTHING"
     " RETURNING seq"},
    {"name_lock", "SELECT pg_advisory_xact_lock(hashtext($1::text || '/' || $2::text))"},
    {"best_of_day",
     "SELECT seq, time_ms, added FROM rollguard_verified_daily_entries WHERE day = $1 AND name = $2 AND counted"},
    {"set_counted", "UPDATE rollguard_verified_daily_entries SET counted = $2::boolean WHERE seq = $1::bigint"},
    {"count",
     "INSERT INTO rollguard_verified_rank_blocks(board, level, block, n)"
     " SELECT $1::text, l, (2147483647 - $2::bigint) >> l, $3::bigint FROM generate_series(0, 30) l"
     " ON CONFLICT (board, level, block) DO UPDATE SET n = rollguard_verified_rank_blocks.n + excluded.n"},
    {"longer",
     "SELECT coalesce(sum(b.n), 0) FROM generate_series(0, 30) l JOIN rollguard_verified_rank_blocks b"
     " ON b.board = $1 AND b.level = l AND b.block = ($2::bigint >> l) - 1 WHERE ($2::bigint >> l) & 1 = 1"},
    {"ties_all", "SELECT count(*) FROM " ALL_TIME SAME_ABOVE},
    {"ties_day", "SELECT count(*) FROM " ON_DAY(4) SAME_ABOVE},
    {"top_day", "SELECT id, name, time_ms, added FROM " ON_DAY(1) "true" DOWNWARDS " LIMIT $2::integer"},
    {"place_of", "SELECT day, time_ms, added, seq FROM rollguard_verified_daily_entries WHERE id = $1 AND counted"},
    {"entry_replay", "SELECT encode(replay, 'hex') FROM rollguard_verified_daily_entries WHERE id = $1"},
    {"best_all", ROW_COLUMNS ALL_TIME "name = $1" DOWNWARDS " LIMIT 1"},
    {"best_day", ROW_COLUMNS ON_DAY(2) "name = $1" DOWNWARDS " LIMIT 1"},
    {"above_same_all", ROW_COLUMNS ALL_TIME SAME_ABOVE UPWARDS " LIMIT $4::integer"},
    {"above_beyond_all", ROW_COLUMNS ALL_TIME "time_ms > $1::integer" UPWARDS " LIMIT $2::integer"},
    {"below_same_all", ROW_COLUMNS ALL_TIME SAME_BELOW DOWNWARDS " LIMIT $4::integer"},
    {"below_beyond_all", ROW_COLUMNS ALL_TIME "time_ms < $1::integer" DOWNWARDS " LIMIT $2::integer"},
    {"above_same_day", ROW_COLUMNS ON_DAY(5) SAME_ABOVE UPWARDS " LIMIT $4::integer"},
    {"above_beyond_day", ROW_COLUMNS ON_DAY(3) "time_ms > $1::integer" UPWARDS " LIMIT $2::integer"},
    {"below_same_day", ROW_COLUMNS ON_DAY(5) SAME_BELOW DOWNWARDS " LIMIT $4::integer"},
    {"below_beyond_day", ROW_COLUMNS ON_DAY(3) "time_ms < $1::integer" DOWNWARDS " LIMIT $2::integer"},
    {"top_period", "SELECT id, name, time_ms, added FROM " IN_PERIOD(1) "true" DOWNWARDS " LIMIT $2::integer"},
    {"ties_period", "SELECT count(*) FROM " IN_PERIOD(4) SAME_ABOVE},
    {"best_period", ROW_COLUMNS IN_PERIOD(2) "name = $1" DOWNWARDS " LIMIT 1"},
    {"above_same_period", ROW_COLUMNS IN_PERIOD(5) SAME_ABOVE UPWARDS " LIMIT $4::integer"},
    {"above_beyond_period", ROW_COLUMNS IN_PERIOD(3) "time_ms > $1::integer" UPWARDS " LIMIT $2::integer"},
    {"below_same_period", ROW_COLUMNS IN_PERIOD(5) SAME_BELOW DOWNWARDS " LIMIT $4::integer"},
    {"below_beyond_period", ROW_COLUMNS IN_PERIOD(3) "time_ms < $1::integer" DOWNWARDS " LIMIT $2::integer"},
};

// Expects id, name, time_ms and added as the first four columns; a fifth, seq, is left for the
// caller to read.
VerifiedEntry EntryFrom(const PgResult& rows, int row) {
    return {rows.Text(row, 0), rows.Text(row, 1), static_cast<int>(rows.Int(row, 2)), rows.Int(row, 3)};
}

}  // namespace

// Each public method takes the mutex, then runs prepared statements on the one session. The
// private ones take no lock and expect the caller to hold it.
class PgDailyStore final : public DailyStore {
public:
    explicit PgDailyStore(const std::string& url);
    ~PgDailyStore() override;
    PgDailyStore(const PgDailyStore&) = delete;
    PgDailyStore& operator=(const PgDailyStore&) = delete;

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
    int Place(const Scope& scope, int timeMs, std::int64_t added, std::int64_t seq);
    RankView Around(const Scope& scope, const std::string& name, int around);
    void Count(const std::string& board, int timeMs, int delta);

    // Guards session_, which must not be used by two threads at once. It is not recursive, so a
    // public method must not call another public one.
    std::mutex mutex_;
    std::unique_ptr<PgConnection> session_;
};

// Which board a rank is asked on: its statements' suffix, its blocks, and the value its statements
// take last (none for the all-time board).
struct PgDailyStore::Scope {
    std::string kind;  // "all", "day" or "period".
    // The board's key in the rank blocks.
    std::string board;
    // Empty for the all-time board, whose statements have no such parameter. Place and Around then
    // leave it out, so that the number of values matches the statement.
    std::string filter;

    static Scope AllTime() { return {"all", "all", ""}; }
    // The blocks carry the prefix "day:" but the entries' day column does not, hence two different
    // values.
    static Scope Day(const std::string& day) { return {"day", "day:" + day, day}; }
    std::string Statement(const std::string& what) const { return what + "_" + kind; }
};

PgDailyStore::PgDailyStore(const std::string& url)
    : session_(OpenBoardSession(url, kStatements, kSetupLockKey, [](PgConnection& setUp) {
          // Counting a large board that predates the counts takes longer than a request may.
          setUp.Exec("SET LOCAL statement_timeout = 0");
          // Runs before the trigger is made, since the trigger's function and the tables it fills
          // must exist by then.
          for (const char* sql : kSchema) setUp.Exec(sql);
          // CREATE TRIGGER fails when the trigger is there already, and the rebuild is needed just
          // once: from then on the trigger keeps the counts.
          if (setUp.Exec("SELECT 1 FROM pg_trigger WHERE tgname = 'rollguard_verified_entries_counted'").Rows() > 0)
              return;
          // The order matters. Creating the trigger locks the entries table against writes until
          // the transaction ends, so no entry slips in between it and the rebuild. The period rows
          // are filled before the last statement counts them. Blocks of "day:" boards are spared
          // from the clearing, because Accept keeps those and the rebuild would not bring them
          // back.
          for (const char* sql : kAllTimeTrigger) setUp.Exec(sql);
      })) {}

PgDailyStore::~PgDailyStore() = default;

// Offers a freshly drawn seed, then reads back the one that is stored. The insert does nothing
// when the day has a seed, so instances that race for a new day all return the first one kept. The
// draw is made on each call, also when its result is dropped.
std::uint64_t PgDailyStore::SeedOf(const std::string& day, const std::function<std::uint64_t()>& draw) {
    std::lock_guard lock(mutex_);
    // bigint is signed, so the seed is stored by its bits: 2^64 - 1 is kept as -1, and the cast on
    // reading turns it back.
    const std::string keep[] = {day, std::to_string(static_cast<std::int64_t>(draw()))};
    session_->Run("keep_seed", keep);
    const std::string params[] = {day};
    const PgResult kept = session_->Run("seed", params);
    if (kept.Rows() != 1) throw std::runtime_error("the day's seed was not kept");
    return static_cast<std::uint64_t>(kept.Int(0, 0));
}

// Looks without drawing, so asking about a day never gives it a seed.
std::optional<std::uint64_t> PgDailyStore::KeptSeed(const std::string& day) {
    std::lock_guard lock(mutex_);
    const std::string params[] = {day};
    const PgResult kept = session_->Run("seed", params);
    if (kept.Rows() != 1) return std::nullopt;
    return static_cast<std::uint64_t>(kept.Int(0, 0));
}

// A ticket marked before keeps its first day, and marking it again is no error.
void PgDailyStore::MarkDaily(const std::string& ticketId, const std::string& day) {
    std::lock_guard lock(mutex_);
    const std::string params[] = {ticketId, day};
    session_->Run("mark", params);
}

// Nullopt means that the ticket was never marked as a daily one.
std::optional<std::string> PgDailyStore::DayOfTicket(const std::string& ticketId) {
    std::lock_guard lock(mutex_);
    const std::string params[] = {ticketId};
    const PgResult found = session_->Run("ticket_day", params);
    if (found.Rows() != 1) return std::nullopt;
    return found.Text(0, 0);
}

// Adds delta to the 31 blocks that hold this time, creating those that are missing. Call it inside
// a transaction only: outside one, Run sends a statement again after a lost connection, and a
// second sending would count the delta twice.
void PgDailyStore::Count(const std::string& board, int timeMs, int delta) {
    const std::string params[] = {board, std::to_string(timeMs), std::to_string(delta)};
    session_->Run("count", params);
}

// Stores the entry as uncounted, marks the ticket accepted, then decides whether the entry becomes
// its name's counted row for the day. All of it is one transaction, so the counted flags and the
// day's blocks change together: at each level the blocks add up to the number of counted rows.
VerifiedStore::Acceptance PgDailyStore::Accept(const std::string& holder, const Ticket& ticket,
                                               const VerifiedEntry& entry, const std::string& day) {
    std::lock_guard lock(mutex_);
    return InTransaction(*session_, [&] {
        const std::string held[] = {ticket.id, holder};
        // Checked before anything is written, so a holder whose claim no longer stands leaves no
        // trace.
        if (session_->Run(kHoldsVerification.name, held).Rows() != 1) return VerifiedStore::Acceptance::AlreadyDecided;
        const std::string add[] = {
            entry.id, day, entry.name, std::to_string(entry.timeMs), std::to_string(entry.addedMs), ticket.id};
        // Copies the replay from the ticket's own row. No row comes back when the id is already
        // used by a daily or an all-time entry, and the return below then comes before the ticket
        // is marked.
        const PgResult added = session_->Run("add", add);
        if (added.Rows() != 1) return VerifiedStore::Acceptance::IdTaken;
        const std::string seq = added.Text(0, 0);
        const std::string decided[] = {ticket.id, entry.id};
        session_->Run(kMarkAccepted.name, decided);

        // One counted row per name and day, also when two instances accept that name's games at once.
        const std::string dayAndName[] = {day, entry.name};
        // Lasts until the transaction ends and has to come before the best row is read; otherwise
        // two instances could both find no counted row and both count theirs. Names whose hashes
        // happen to agree merely wait for each other.
        session_->Run("name_lock", dayAndName);
        const PgResult best = session_->Run("best_of_day", dayAndName);
        if (best.Rows() == 1) {
            const int oldTime = static_cast<int>(best.Int(0, 1));
            // The same order as the board's: at an equal time of 61000 ms, an entry added earlier
            // replaces the counted one, and one added at the same millisecond does not.
            const bool better = entry.timeMs > oldTime || (entry.timeMs == oldTime && entry.addedMs < best.Int(0, 2));
            // Still accepted: the row stays stored with its replay, but uncounted, so it is on no
            // ranking of the day and the blocks stay as they are.
            if (!better) return VerifiedStore::Acceptance::Made;
            const std::string uncount[] = {best.Text(0, 0), "false"};
            session_->Run("set_counted", uncount);
            // Must use the old row's time, as that decides which blocks were raised for it. A
            // 60000 ms row replaced by one of 65000 ms leaves its own 31 blocks before the new one
            // is counted.
            Count("day:" + day, oldTime, -1);
        }
        const std::string counted[] = {seq, "true"};
        session_->Run("set_counted", counted);
        // Goes with the flag set just above; one without the other would make Place disagree with
        // the rows that Top lists.
        Count("day:" + day, entry.timeMs, 1);
        return VerifiedStore::Acceptance::Made;
    });
}

// Gives counted rows only, in rank order, so the first is place 1. A day without any gives an
// empty list.
std::vector<VerifiedEntry> PgDailyStore::Top(const std::string& day, int maxEntries) {
    std::lock_guard lock(mutex_);
    const std::string params[] = {day, std::to_string(maxEntries)};
    const PgResult rows = session_->Run("top_day", params);
    std::vector<VerifiedEntry> entries;
    for (int row = 0; row < rows.Rows(); ++row) entries.push_back(EntryFrom(rows, row));
    return entries;
}

// The place is one more than the entries ahead: those with a longer time, summed from the blocks,
// and those of the same time that win the tie, counted row by row. With 3 longer and 1 such tie
// the place is 5.
int PgDailyStore::Place(const Scope& scope, int timeMs, std::int64_t added, std::int64_t seq) {
    // RankKey has to give the key that the SQL builds, 2147483647 less the time; with another key
    // the sum would run over the wrong blocks.
    const std::string longer[] = {scope.board, std::to_string(RankKey(timeMs))};
    const std::int64_t above = session_->Run("longer", longer).Int(0, 0);
    std::vector<std::string> ties = {std::to_string(timeMs), std::to_string(added), std::to_string(seq)};
    // The ties statements of a day or a period take the board as their fourth value.
    if (!scope.filter.empty()) ties.push_back(scope.filter);
    return static_cast<int>(1 + above + session_->Run(scope.Statement("ties").c_str(), ties).Int(0, 0));
}

// The place on the entry's own day. It is 0 for an unknown id and also for an entry that a better
// one of the same name has replaced.
int PgDailyStore::PlaceOf(const std::string& entryId) {
    std::lock_guard lock(mutex_);
    const std::string params[] = {entryId};
    const PgResult found = session_->Run("place_of", params);
    if (found.Rows() != 1) return 0;
    return Place(Scope::Day(found.Text(0, 0)), static_cast<int>(found.Int(0, 1)), found.Int(0, 2), found.Int(0, 3));
}

// Finds uncounted entries too. The replay travels as hex digits because results come as text, and
// is turned back into bytes here.
std::optional<std::string> PgDailyStore::EntryReplay(const std::string& entryId) {
    std::lock_guard lock(mutex_);
    const std::string params[] = {entryId};
    const PgResult found = session_->Run("entry_replay", params);
    if (found.Rows() != 1) return std::nullopt;
    return FromHex(found.Text(0, 0));
}

// Finds the name's best row, ranks it, then fetches up to `around` rows on each side. On the
// all-time and period boards a name may have several rows, so its other games can appear among the
// neighbours; on a day it has one counted row.
RankView PgDailyStore::Around(const Scope& scope, const std::string& name, int around) {
    std::vector<std::string> find = {name};
    if (!scope.filter.empty()) find.push_back(scope.filter);
    const PgResult best = session_->Run(scope.Statement("best").c_str(), find);
    // A name without a row on this board gets an empty view, with no rows.
    if (best.Rows() != 1) return {};
    const VerifiedEntry mine = EntryFrom(best, 0);
    const std::int64_t seq = best.Int(0, 4);
    RankView view;
    view.rank = Place(scope, mine.timeMs, mine.addedMs, seq);

    // Each side is the rows of the same time next to it, then those of the times beyond, both in
    // the board's index order.
    const auto side = [&](const char* way) {
        std::vector<VerifiedEntry> rows;
        std::vector<std::string> same = {std::to_string(mine.timeMs), std::to_string(mine.addedMs), std::to_string(seq),
                                         std::to_string(around)};
        if (!scope.filter.empty()) same.push_back(scope.filter);
        const PgResult near = session_->Run(scope.Statement(std::string(way) + "_same").c_str(), same);
        for (int row = 0; row < near.Rows(); ++row) rows.push_back(EntryFrom(near, row));
        // When rows of the same time fill this side, the second query is not needed.
        if (static_cast<int>(rows.size()) >= around) return rows;
        // Asks only for what is still lacking: with around at 5 and 2 rows of the same time, 3
        // more.
        std::vector<std::string> beyond = {std::to_string(mine.timeMs), std::to_string(around - rows.size())};
        if (!scope.filter.empty()) beyond.push_back(scope.filter);
        const PgResult far = session_->Run(scope.Statement(std::string(way) + "_beyond").c_str(), beyond);
        for (int row = 0; row < far.Rows(); ++row) rows.push_back(EntryFrom(far, row));
        return rows;
    };
    std::vector<VerifiedEntry> above = side("above");
    const std::vector<VerifiedEntry> below = side("below");
    // The rows above come nearest first, but the view runs from the best place down.
    std::reverse(above.begin(), above.end());
    // Counts back from the name's own place by the rows really found: place 10 with 2 rows above
    // starts at 8, and place 2 with 5 asked for finds 1 row and starts at 1.
    int rank = view.rank - static_cast<int>(above.size());
    for (const VerifiedEntry& entry : above) view.rows.push_back({rank++, entry});
    view.rows.push_back({rank++, mine});
    for (const VerifiedEntry& entry : below) view.rows.push_back({rank++, entry});
    return view;
}

RankView PgDailyStore::RankOf(const std::string& name, int around) {
    std::lock_guard lock(mutex_);
    return Around(Scope::AllTime(), name, around);
}

RankView PgDailyStore::RankOf(const std::string& day, const std::string& name, int around) {
    std::lock_guard lock(mutex_);
    return Around(Scope::Day(day), name, around);
}

// The key must be written as the trigger writes it, such as "month:2027-01"; one that matches no
// rows gives an empty list.
std::vector<VerifiedEntry> PgDailyStore::PeriodTop(const std::string& board, int maxEntries) {
    std::lock_guard lock(mutex_);
    const std::string params[] = {board, std::to_string(maxEntries)};
    const PgResult rows = session_->Run("top_period", params);
    std::vector<VerifiedEntry> entries;
    for (int row = 0; row < rows.Rows(); ++row) entries.push_back(EntryFrom(rows, row));
    return entries;
}

RankView PgDailyStore::PeriodRankOf(const std::string& board, const std::string& name, int around) {
    std::lock_guard lock(mutex_);
    // The trigger writes the same key into the period rows and their blocks, so it serves both as
    // the board and as the filter.
    return Around({"period", board, board}, name, around);
}

// The constructor connects and sets up the schema, so a database that cannot be reached shows
// itself here and not at the first request.
std::unique_ptr<DailyStore> OpenPgDailyStore(const std::string& url) { return std::make_unique<PgDailyStore>(url); }

}  // namespace lbserver
