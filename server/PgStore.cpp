#include "PgStore.h"

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "PgConnection.h"
#include "PgVerifiedStore.h"

namespace lbserver {

namespace {

// Serialises schema creation and the first codes between instances that start together.
constexpr const char* kSetupLockKey = "7262617264";  // Any constant shared by every instance.
// Bounds only the sessions kept idle; Borrow opens as many as are in use at once.
constexpr size_t kMaxIdleSessions = 32;
constexpr std::uint64_t kPruneEvery = 1024;

constexpr StatementText kStatements[] = {
    {"add",
     "WITH up AS ("
     " INSERT INTO rollguard_scores(name, score, added)"
     " SELECT * FROM unnest($1::text[], $2::integer[], $3::bigint[])"
     " ON CONFLICT (name) DO UPDATE SET score = excluded.score, added = excluded.added"
     " WHERE excluded.score > rollguard_scores.score"
     " RETURNING 1)"
     " UPDATE rollguard_version SET version = version + 1"
     " WHERE id = 1 AND EXISTS (SELECT 1 FROM up) RETURNING version"},
    {"top",
     "SELECT v.version, s.name, s.score, s.added FROM rollguard_version v"
     " LEFT JOIN LATERAL (SELECT name, score, added FROM rollguard_scores"
     "  ORDER BY score DESC, added ASC, name COLLATE \"C\" ASC LIMIT $1::integer) s ON true"
     " WHERE v.id = 1 ORDER BY s.score DESC, s.added ASC, s.name COLLATE \"C\" ASC"},
    {"version", "SELECT version FROM rollguard_version WHERE id = 1"},
    {"remove",
     "WITH gone AS (DELETE FROM rollguard_scores WHERE name = $1::text RETURNING 1)"
     " UPDATE rollguard_version SET version = version + 1"
     " WHERE id = 1 AND EXISTS (SELECT 1 FROM gone) RETURNING version"},
    {"trim",
     "WITH gone AS (DELETE FROM rollguard_scores WHERE name IN (SELECT name FROM rollguard_scores"
     "  ORDER BY score DESC, added ASC, name COLLATE \"C\" ASC OFFSET $1::integer) RETURNING 1)"
     " UPDATE rollguard_version SET version = version + 1"
     " WHERE id = 1 AND EXISTS (SELECT 1 FROM gone) RETURNING version"},
    {"count", "SELECT count(*) FROM rollguard_scores"},
    {"codes", "SELECT key, value FROM rollguard_meta WHERE key IN ('read_code', 'write_code')"},
    {"set_code", "UPDATE rollguard_meta SET value = $2::text WHERE key = $1::text"},
    {"bump", "UPDATE rollguard_version SET version = version + 1 WHERE id = 1 RETURNING version"},
    {"insert_code", "INSERT INTO rollguard_meta(key, value) VALUES ($1::text, $2::text)"},
    {"repeat",
     "INSERT INTO rollguard_add_last AS l (client, target, at, repeated)"
     " VALUES ($1::text, $2::text, clock_timestamp() + make_interval(secs => $4::float8), false)"
     " ON CONFLICT (client) DO UPDATE SET"
     "  repeated = l.target = excluded.target AND l.at > excluded.at - make_interval(secs => $3::float8),"
     "  target = excluded.target, at = excluded.at"
     " RETURNING repeated"},
    // $2 tokens a second, up to $3; the refill never goes negative when the clock steps back. $4 (and
    // the repeat rule's) is the instance's clock offset (see ClockOffset).
    {"token",
     "INSERT INTO rollguard_add_bucket AS b (client, tokens, at, granted)"
     " VALUES ($1::text, GREATEST($3::float8 - 1, 0), clock_timestamp() + make_interval(secs => $4::float8),"
     "  $3::float8 >= 1)"
     " ON CONFLICT (client) DO UPDATE SET"
     "  granted = LEAST($3::float8, b.tokens + $2::float8 *"
     "   GREATEST(EXTRACT(EPOCH FROM excluded.at - b.at)::float8, 0)) >= 1,"
     "  tokens = LEAST($3::float8, b.tokens + $2::float8 *"
     "   GREATEST(EXTRACT(EPOCH FROM excluded.at - b.at)::float8, 0)) -"
     "   CASE WHEN LEAST($3::float8, b.tokens + $2::float8 *"
     "    GREATEST(EXTRACT(EPOCH FROM excluded.at - b.at)::float8, 0)) >= 1 THEN 1 ELSE 0 END,"
     "  at = excluded.at"
     " RETURNING granted"},
    {"prune_last",
     "DELETE FROM rollguard_add_last WHERE at < clock_timestamp() + make_interval(secs => $2::float8 - $1::float8)"},
    {"prune_bucket",
     "DELETE FROM rollguard_add_bucket WHERE at < clock_timestamp() + make_interval(secs => $2::float8 - $1::float8)"},
};

// Run at every start, hence IF NOT EXISTS throughout. The rank index has the same order as the
// ORDER BY of "top" and "trim"; change them together, or those statements lose the index.
constexpr const char* kSchema[] = {
    "CREATE TABLE IF NOT EXISTS rollguard_meta(key text PRIMARY KEY, value text NOT NULL)",
    "CREATE TABLE IF NOT EXISTS rollguard_scores("
    " name text PRIMARY KEY,"
    " score integer NOT NULL CHECK (score >= 0),"
    " added bigint NOT NULL)",
    "CREATE INDEX IF NOT EXISTS rollguard_scores_rank"
    " ON rollguard_scores(score DESC, added ASC, name COLLATE \"C\" ASC)",
    "CREATE TABLE IF NOT EXISTS rollguard_version(id integer PRIMARY KEY CHECK (id = 1), version bigint NOT NULL)",
    // Limit state needs no durability: unlogged tables are cheap to write and empty after a crash.
    "CREATE UNLOGGED TABLE IF NOT EXISTS rollguard_add_last("
    " client text PRIMARY KEY, target text NOT NULL, at timestamptz NOT NULL, repeated boolean NOT NULL)",
    "CREATE UNLOGGED TABLE IF NOT EXISTS rollguard_add_bucket("
    " client text PRIMARY KEY, tokens float8 NOT NULL, at timestamptz NOT NULL, granted boolean NOT NULL)",
};

// {"a","b\"c"}: a text array literal, each element quoted.
std::string TextArray(std::span<const std::string> items) {
    // Inside quotes, commas, braces and the word NULL are plain text, so only the quote and the
    // backslash need escaping. No items give {}, an empty array.
    std::string out = "{";
    for (const std::string& item : items) {
        // More than the opening brace means an element is already there; even an empty name has
        // left its two quotes.
        if (out.size() > 1) out += ',';
        out += '"';
        for (char c : item) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        out += '"';
    }
    return out + "}";
}

// Numbers need no quoting: 5 and 12 give {5,12}.
template <typename Number>
std::string NumberArray(std::span<const Number> items) {
    std::string out = "{";
    for (const Number item : items) {
        if (out.size() > 1) out += ',';
        out += std::to_string(item);
    }
    return out + "}";
}

}  // namespace

namespace {

// Gives the shortest text that reads back as the same double, with a point whatever the locale:
// 1.5 gives "1.5".
std::string DecimalText(double value) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

// One entry per name, sorted by name so that concurrent batches lock rows in the same order: the
// best score, and of equal best scores the first one sent (as one entry after another would leave it).
std::vector<Entry> OnePerName(std::span<const Entry> entries) {
    std::vector<size_t> order(entries.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Sorts indices, so the entries stay where they are. Stability keeps entries of one name in
    // the order sent, which the tie rule below relies on.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return entries[a].name < entries[b].name; });
    std::vector<Entry> merged;
    for (const size_t i : order) {
        if (!merged.empty() && merged.back().name == entries[i].name) {
            // Strictly greater, so the first of equal scores stays: bo 5, al 9, bo 7, bo 7 becomes
            // al 9 and the first bo 7. A name must not appear twice in the result, since
            // PostgreSQL refuses an upsert that updates one row twice.
            if (entries[i].score > merged.back().score) merged.back() = entries[i];
        } else {
            merged.push_back(entries[i]);
        }
    }
    return merged;
}

// The query returns only the two keys, in no set order, so whatever is not the read code is the
// write code. A missing row leaves its field as Codes initialises it; the callers judge the
// result.
Codes ReadCodes(PgConnection& connection) {
    Codes codes;
    const PgResult stored = connection.Run("codes");
    for (int row = 0; row < stored.Rows(); ++row) {
        (stored.Text(row, 0) == "read_code" ? codes.readCode : codes.writeCode) = stored.Text(row, 1);
    }
    return codes;
}

std::uint64_t ReadCounter(PgConnection& connection) {
    const PgResult result = connection.Run("version");
    if (result.Rows() != 1) throw std::runtime_error("the PostgreSQL board has lost its change counter");
    return static_cast<std::uint64_t>(result.Int(0, 0));
}

// Called on codes read and on codes about to be written, so malformed ones are neither handed out
// nor stored.
void CheckCodes(const Codes& codes) {
    if (!IsValidReadCode(codes.readCode) || !IsValidWriteCode(codes.writeCode)) {
        throw std::runtime_error("the PostgreSQL board holds malformed access codes");
    }
}

}  // namespace

// A pooled session, given back to its store when the handle goes.
class PgStore::Session {
public:
    Session(PgStore& store, std::unique_ptr<PgConnection> connection)
        : store_(store), connection_(std::move(connection)) {}
    ~Session() { store_.GiveBack(std::move(connection_)); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    PgConnection* operator->() { return connection_.get(); }
    PgConnection& operator*() { return *connection_; }

private:
    PgStore& store_;
    std::unique_ptr<PgConnection> connection_;
};

PgStore::PgStore(const std::string& url)
    : url_(url), writer_(std::make_unique<PgConnection>(url, PgConnection::Commit::Durable, kStatements)) {
    CreateSchemaAndCodes();
}

// Defined here, where PgConnection is complete, as unique_ptr needs in order to delete it.
PgStore::~PgStore() = default;

template <typename Write>
void PgStore::InTransaction(Write&& write) {
    writer_->Exec("BEGIN");
    try {
        write(*writer_);
        writer_->Exec("COMMIT");
    } catch (...) {
        try {
            writer_->Exec("ROLLBACK");
        } catch (const std::exception&) {}
        throw;
    }
}

void PgStore::CreateSchemaAndCodes() {
    std::lock_guard lock(writerMutex_);
    InTransaction([&](PgConnection& session) {
        session.Exec((std::string("SELECT pg_advisory_xact_lock(") + kSetupLockKey + ")").c_str());
        const bool boardExisted = session.Exec("SELECT to_regclass('rollguard_meta') IS NOT NULL").Bool(0, 0);
        for (const char* sql : kSchema) session.Exec(sql);
        Codes codes = ReadCodes(session);
        if (codes.readCode.empty() && codes.writeCode.empty()) {
            if (boardExisted) throw std::runtime_error("the PostgreSQL board has lost its access codes");
            codes = MakeRandomCodes();
            const std::string read[] = {"read_code", codes.readCode};
            const std::string write[] = {"write_code", codes.writeCode};
            session.Run("insert_code", read);
            session.Run("insert_code", write);
            session.Exec("INSERT INTO rollguard_version(id, version) VALUES (1, 0)");
        }
        CheckCodes(codes);
        if (session.Run("version").Rows() != 1)
            throw std::runtime_error("the PostgreSQL board has lost its change counter");
    });
}

PgStore::Session PgStore::Borrow() {
    {
        std::lock_guard lock(poolMutex_);
        if (!idle_.empty()) {
            std::unique_ptr<PgConnection> connection = std::move(idle_.back());
            idle_.pop_back();
            return Session(*this, std::move(connection));
        }
    }
    return Session(*this, std::make_unique<PgConnection>(url_, PgConnection::Commit::Fast, kStatements));
}

void PgStore::GiveBack(std::unique_ptr<PgConnection> connection) {
    if (!connection) return;
    std::lock_guard lock(poolMutex_);
    if (idle_.size() < kMaxIdleSessions) idle_.push_back(std::move(connection));
}

Codes PgStore::GetCodes() {
    // Read from the database each time, so codes set by another instance take effect without a
    // restart.
    Session session = Borrow();
    const Codes codes = ReadCodes(*session);
    CheckCodes(codes);
    return codes;
}

void PgStore::SetCodes(const Codes& codes) {
    CheckCodes(codes);
    std::lock_guard lock(writerMutex_);
    InTransaction([&](PgConnection& session) {
        const std::string read[] = {"read_code", codes.readCode};
        const std::string write[] = {"write_code", codes.writeCode};
        session.Run("set_code", read);
        session.Run("set_code", write);
        session.Run("bump");
    });
    ++ownChanges_;
}

std::uint64_t PgStore::Add(std::span<const Entry> entries, int maxStoredRows) {
    if (entries.empty()) return ChangeStamp();
    const std::vector<Entry> merged = OnePerName(entries);
    std::vector<std::string> names;
    std::vector<int> scores;
    std::vector<std::int64_t> added;
    for (const Entry& entry : merged) {
        names.push_back(entry.name);
        scores.push_back(entry.score);
        added.push_back(entry.addedUnix);
    }
    const std::string rows[] = {TextArray(names), NumberArray<int>(scores), NumberArray<std::int64_t>(added)};
    std::lock_guard lock(writerMutex_);
    // Each statement that changes the board answers with the change counter it raised to.
    std::optional<std::uint64_t> counter;
    const auto count = [&](const PgResult& result) {
        if (result.Rows() == 0) return;
        ++ownChanges_;
        counter = static_cast<std::uint64_t>(result.Int(0, 0));
    };
    if (maxStoredRows <= 0) {
        count(writer_->Run("add", rows));
    } else {
        // The add takes the change counter's row lock first, so trims of several instances queue up
        // and each one sees the rows of the others.
        const std::string keep[] = {std::to_string(maxStoredRows)};
        InTransaction([&](PgConnection& session) {
            count(session.Run("add", rows));
            if (counter) count(session.Run("trim", keep));
        });
    }
    if (!counter) counter = ReadCounter(*writer_);
    // Own changes only move under writerMutex, which is held: the stamp is exact here.
    return *counter - ownChanges_.load();
}

std::vector<Entry> PgStore::Top(int maxRows) {
    std::vector<Entry> rows;
    const std::string params[] = {std::to_string(maxRows)};
    Session session = Borrow();
    const PgResult result = session->Run("top", params);
    for (int row = 0; row < result.Rows(); ++row) {
        if (result.IsNull(row, 1)) continue;
        rows.push_back(Entry{result.Text(row, 1), static_cast<int>(result.Int(row, 2)), result.Int(row, 3)});
    }
    return rows;
}

bool PgStore::Remove(const std::string& name) {
    const std::string params[] = {name};
    std::lock_guard lock(writerMutex_);
    const bool removed = writer_->Run("remove", params).Rows() == 1;
    if (removed) ++ownChanges_;
    return removed;
}

std::int64_t PgStore::RowCount() {
    Session session = Borrow();
    return session->Run("count").Int(0, 0);
}

std::uint64_t PgStore::ChangeStamp() {
    // Own changes are read first: a change of ours counted in neither, or in the counter only, can
    // make the stamp move without need, never stand still over someone else's change.
    const std::uint64_t own = ownChanges_.load();
    Session session = Borrow();
    return ReadCounter(*session) - own;
}

std::unique_ptr<VerifiedStore> PgStore::OpenVerifiedStore() { return std::make_unique<PgVerifiedStore>(url_); }

void PgStore::Backup(const std::string& file) {
    // Refuses every call, pointing to the tool that does this job.
    throw std::runtime_error("a PostgreSQL board is backed up with pg_dump, not into " + file);
}

// The repeat rule and the token bucket as single upserts: the row lock of the client's row makes
// each check-and-update atomic across every instance.
class PgLimits final : public RequestLimits {
public:
    PgLimits(PgStore& store, const LimitRules& rules) : store_(store), rules_(rules) {}

    bool IsRepeatedAdd(const std::string& client, const std::string& target, SteadyTime now) override {
        try {
            const std::string offset = ClockOffset(now);
            const std::string params[] = {client, target, WindowSeconds(), offset};
            PgStore::Session session = store_.Borrow();
            const bool repeated = session->Run("repeat", params).Bool(0, 0);
            PruneNowAndThen(*session, offset);
            return repeated;
        } catch (const std::exception&) {
            return false;  // The add itself goes on to the store, which says whether it works.
        }
    }

    bool TakeAddToken(const std::string& client, SteadyTime now) override {
        if (rules_.addsPerSecond <= 0) return true;
        try {
            const std::string offset = ClockOffset(now);
            const std::string params[] = {client, DecimalText(rules_.addsPerSecond),
                                          DecimalText(std::max(1.0, rules_.addBurst)), offset};
            PgStore::Session session = store_.Borrow();
            const bool granted = session->Run("token", params).Bool(0, 0);
            PruneNowAndThen(*session, offset);
            return granted;
        } catch (const std::exception&) {
            return true;
        }
    }

private:
    std::string WindowSeconds() const {
        return DecimalText(std::chrono::duration<double>(rules_.repeatWindow).count());
    }

    // The instances share the database's clock, not their own steady clocks; `now` (the service's
    // clock, which tests set) moves it by how far it is from this machine's steady clock: nothing
    // for a service on the real clock.
    static std::string ClockOffset(SteadyTime now) {
        return DecimalText(std::chrono::duration<double>(now - std::chrono::steady_clock::now()).count());
    }

    // A client's last target older than the window cannot be repeated, and a bucket that has had time
    // to fill again is the same as none: both rows can go.
    void PruneNowAndThen(PgConnection& session, const std::string& offset) {
        if (++calls_ % kPruneEvery != 0) return;
        const double refill = rules_.addsPerSecond > 0 ? std::max(1.0, rules_.addBurst) / rules_.addsPerSecond : 0;
        const std::string window[] = {WindowSeconds(), offset};
        const std::string full[] = {DecimalText(std::min(refill + 1, 86400.0)), offset};
        session.Run("prune_last", window);
        session.Run("prune_bucket", full);
    }

    PgStore& store_;
    const LimitRules rules_;
    std::atomic<std::uint64_t> calls_ = 0;
};

std::unique_ptr<RequestLimits> PgStore::MakeLimits(const LimitRules& rules) {
    // The limits keep a reference to this store and borrow its sessions, so they must be destroyed
    // before it.
    return std::make_unique<PgLimits>(*this, rules);
}

// Connects and sets up the board before returning, and lets the constructor's exceptions through.
std::unique_ptr<BoardStore> OpenPgStore(const std::string& url) { return std::make_unique<PgStore>(url); }

}  // namespace lbserver
