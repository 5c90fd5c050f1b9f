/*
 * Keeps the scores and the two access codes in one SQLite database, through a single connection
 * held for the object's life. Opening sets the connection up, creates the tables and loads or
 * draws the codes, all before the constructor returns. SQLite failures become exceptions inside;
 * the calls that write and list scores catch them and hand back the text instead. Each statement
 * is finalized by its scope, which must end before the connection is closed. Nothing here locks
 * between threads.
 */
#include "Store.h"

#include <sqlite3.h>

#include <stdexcept>

namespace lbserver {

namespace {

// A prepared statement released with its scope.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db(db) {
        // On failure SQLite leaves stmt null, so nothing leaks although the destructor does not
        // run for a constructor that throws.
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
            throw std::runtime_error(std::string("sqlite prepare: ") + sqlite3_errmsg(db));
        }
    }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void BindText(int index, const std::string& text) {
        // SQLITE_TRANSIENT makes SQLite copy the text, so a temporary string may be passed.
        // Parameters count from 1, result columns from 0.
        Check(sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
    }
    void BindInt(int index, std::int64_t value) { Check(sqlite3_bind_int64(stmt, index, value)); }

    // True while a row is available; throws on error.
    bool Step() {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw std::runtime_error(std::string("sqlite step: ") + sqlite3_errmsg(db));
    }
    void Run() {
        while (Step()) {}
    }
    void Reset() {
        // Needed between runs, because SQLite refuses new bindings on a statement that has been
        // stepped and not reset. The result is ignored, as it only repeats an error Step has
        // already thrown.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }

    std::string Text(int column) const {
        // The text is fetched before its byte count, the order SQLite asks for; NULL becomes an
        // empty string.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, column))) : std::string();
    }
    std::int64_t Int(int column) const { return sqlite3_column_int64(stmt, column); }

private:
    void Check(int rc) {
        if (rc != SQLITE_OK) throw std::runtime_error(std::string("sqlite bind: ") + sqlite3_errmsg(db));
    }
    sqlite3* db;
    sqlite3_stmt* stmt = nullptr;
};

// The CHECK keeps scores within int, which the cast in Top depends on. The index has the same
// order as Top's query, so its rows need no separate sort.
constexpr const char* kSchema[] = {
    "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID",
    "CREATE TABLE IF NOT EXISTS scores("
    " name TEXT PRIMARY KEY,"
    " score INTEGER NOT NULL CHECK(score BETWEEN 0 AND 2147483647),"
    " added INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS scores_rank ON scores(score DESC, added ASC, name ASC)",
};

}  // namespace

Store::Store(const std::string& path) {
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually returns a handle even when opening fails; it holds the message and must
        // still be closed.
        const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        db = nullptr;
        throw std::runtime_error("cannot open database " + path + ": " + message);
    }
    try {
        sqlite3_busy_timeout(db, 5000);
        {
            Statement wal(db, "PRAGMA journal_mode=WAL");
            if (!wal.Step() || wal.Text(0) != "wal") throw std::runtime_error("database does not accept WAL mode");
        }
        // Must precede BEGIN, as SQLite does not change this setting inside a transaction.
        Exec("PRAGMA synchronous=FULL");
        // Takes the write lock at once, so two processes opening a new database cannot both draw
        // codes.
        Exec("BEGIN IMMEDIATE");
        for (const char* sql : kSchema) Exec(sql);
        LoadOrCreateCodes();
        Exec("COMMIT");
    } catch (...) {
        // The destructor does not run when the constructor throws. Closing also rolls back the
        // open transaction.
        sqlite3_close(db);
        db = nullptr;
        throw;
    }
}

Store::~Store() { sqlite3_close(db); }

void Store::Exec(const char* sql) { Statement(db, sql).Run(); }

void Store::LoadOrCreateCodes() {
    Statement select(db, "SELECT key, value FROM meta WHERE key IN ('read_code', 'write_code')");
    while (select.Step()) {
        (select.Text(0) == "read_code" ? codes.readCode : codes.writeCode) = select.Text(1);
    }
    // New codes are drawn only when both are absent; if just one is stored, the check below
    // decides.
    if (codes.readCode.empty() && codes.writeCode.empty()) {
        codes = MakeRandomCodes();
        Statement insert(db, "INSERT INTO meta(key, value) VALUES(?1, ?2)");
        insert.BindText(1, "read_code");
        insert.BindText(2, codes.readCode);
        insert.Run();
        insert.Reset();
        insert.BindText(1, "write_code");
        insert.BindText(2, codes.writeCode);
        insert.Run();
    }
    if (!IsValidReadCode(codes.readCode) || !IsValidWriteCode(codes.writeCode)) {
        throw std::runtime_error("the database holds malformed access codes");
    }
}

bool Store::Add(std::span<const Entry> entries, std::string& error) {
    try {
        // Outside the inner try, since a failed BEGIN leaves nothing to roll back.
        Exec("BEGIN IMMEDIATE");
        try {
            // A stored 5000 is replaced by 6000 along with its time, while another 5000 changes
            // nothing and keeps the earlier time. A name repeated in the batch meets the row its
            // earlier entry left.
            Statement upsert(db,
                             "INSERT INTO scores(name, score, added) VALUES(?1, ?2, ?3) "
                             "ON CONFLICT(name) DO UPDATE SET score = excluded.score, added = excluded.added "
                             "WHERE excluded.score > scores.score");
            for (const Entry& entry : entries) {
                upsert.BindText(1, entry.name);
                upsert.BindInt(2, entry.score);
                upsert.BindInt(3, entry.addedUnix);
                upsert.Run();
                upsert.Reset();
            }
            Exec("COMMIT");
        } catch (...) {
            try {
                Exec("ROLLBACK");
            } catch (const std::exception&) {}
            throw;
        }
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

std::vector<Entry> Store::Top(int maxRows, std::string& error) {
    std::vector<Entry> rows;
    try {
        Statement select(db, "SELECT name, score, added FROM scores ORDER BY score DESC, added ASC, name ASC LIMIT ?1");
        select.BindInt(1, maxRows);
        while (select.Step()) {
            rows.push_back(Entry{select.Text(0), static_cast<int>(select.Int(1)), select.Int(2)});
        }
    } catch (const std::exception& e) {
        error = e.what();
        // Drops rows read before the failure, so a partial board is never returned; error tells a
        // failure from an empty table.
        rows.clear();
    }
    return rows;
}

}  // namespace lbserver
