/*
 * Keeps scores and access codes in one SQLite file through a single connection guarded by a mutex.
 * Opening goes through path checks, creation when nothing is there, an integrity check, WAL mode
 * and then the prepared statements; a failure after the open closes the connection again. Adding
 * runs upserts and an optional trim in one immediate transaction and returns the data version read
 * inside it, which a caller can compare with a later stamp to see whether another connection has
 * committed. A backup copies the whole database into a partial file and renames it into place.
 */
#include "SqliteStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "ServiceLog.h"
#include "SqliteStatement.h"
#include "SqliteVerifiedStore.h"

namespace lbserver {

namespace {

// The index has the same order as the queries that fetch and trim, so SQLite can walk it instead
// of sorting. The CHECK keeps a score within a 32-bit int, which the narrowing cast in Top relies
// on.
constexpr const char* kSchema[] = {
    "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID",
    "CREATE TABLE scores("
    " name TEXT PRIMARY KEY,"
    " score INTEGER NOT NULL CHECK(score BETWEEN 0 AND 2147483647),"
    " added INTEGER NOT NULL)",
    "CREATE INDEX scores_rank ON scores(score DESC, added ASC, name ASC)",
};

sqlite3* OpenConnection(const std::string& path, int flags) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_FULLMUTEX, nullptr);
    // sqlite3_open_v2 usually hands back a handle even when it fails; the message is read from it
    // first, then it is closed. A null handle means there was no memory for one, and closing null
    // does nothing.
    if (rc != SQLITE_OK) {
        std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        if (const int error = db ? sqlite3_system_errno(db) : 0; error != 0)
            message += ": " + std::string(std::strerror(error));
        sqlite3_close(db);
        throw std::runtime_error("cannot open database " + path + ": " + message);
    }
    sqlite3_busy_timeout(db, 5000);
    return db;
}

// Only the first statement in `sql` is compiled and run, so each call takes one.
void ExecOn(sqlite3* db, const char* sql) { Statement(db, sql).Run(); }

// Callers open the transaction around this, so the two codes change together or not at all.
void WriteCodes(sqlite3* db, const Codes& codes) {
    Statement upsert(
        db, "INSERT INTO meta(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    upsert.BindText(1, "read_code");
    upsert.BindText(2, codes.readCode);
    upsert.Run();
    upsert.Reset();
    upsert.BindText(1, "write_code");
    upsert.BindText(2, codes.writeCode);
    upsert.Run();
}

// A new board is built under a temporary name and renamed into place, so a crash never leaves a
// half-made file at `path`.
void CreateBoard(const std::string& path) {
    const std::string temporary = path + ".creating";
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    sqlite3* db = OpenConnection(temporary, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    try {
        // Set before BEGIN, as a database cannot switch to WAL inside a transaction; the mode is
        // stored in the file and survives the rename.
        ExecOn(db, "PRAGMA journal_mode=WAL");
        ExecOn(db, "BEGIN IMMEDIATE");
        for (const char* sql : kSchema) ExecOn(db, sql);
        WriteCodes(db, MakeRandomCodes());
        ExecOn(db, "COMMIT");
    } catch (...) {
        sqlite3_close(db);
        std::filesystem::remove(temporary, ignored);
        throw;
    }
    // Closing the last connection moves the WAL's content into the main file, so the rename
    // carries the whole board.
    sqlite3_close(db);
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const std::runtime_error error(SystemError("cannot create database " + path));
        std::filesystem::remove(temporary, ignored);
        throw error;
    }
}

// An existing board this process may not write is told apart from a damaged one: nothing is wrong
// with the file, only with its owner or mode (or its folder's, where SQLite keeps -wal and -shm).
void RefuseUnwritable(const std::string& path) {
    const std::string advice = "; the board is not damaged: give the service's user the right to write it";
    if (::access(path.c_str(), R_OK | W_OK) != 0) {
        throw std::runtime_error(SystemError("cannot open database " + path + " for writing") + advice);
    }
    // Made absolute first: a bare name such as board.db has an empty parent path, which access
    // would reject.
    const std::filesystem::path folder = std::filesystem::absolute(path).parent_path();
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        throw std::runtime_error(
            SystemError("cannot write in " + folder.string() + ", where SQLite keeps the board's -wal and -shm files") +
            advice);
    }
}

// Refuses a file that is not a whole board: empty, not SQLite, damaged, or without our tables.
void CheckBoard(sqlite3* db, const std::string& path) {
    std::string verdict;
    try {
        // SQLite reads the file lazily, so a file that is no database first fails here rather than
        // at opening. Just the first row is kept, which is "ok" or the first problem found.
        Statement check(db, "PRAGMA quick_check");
        if (check.Step()) verdict = check.Text(0);
    } catch (const std::exception& e) {
        throw std::runtime_error(path + " is damaged or not a database (" + e.what() + "); refusing to use it");
    }
    if (verdict != "ok") throw std::runtime_error(path + " is damaged (" + verdict + "); refusing to use it");
    Statement tables(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('meta', 'scores')");
    if (!tables.Step() || tables.Int(0) != 2) {
        throw std::runtime_error(path + " is not a leaderboard database (no board tables); refusing to use it");
    }
}

// The files the live board is made of, by the names SQLite and the service give them.
constexpr const char* kLiveSuffixes[] = {"", "-wal", "-shm", "-journal", ".lock"};

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Refuses a backup whose copy (or its partial file) would land on the live board: writing there
// replaces or truncates a file the running service still uses, and what it commits afterwards is lost.
void RefuseLiveTarget(const std::string& board, const std::string& target) {
    std::error_code ignored;
    // Resolving links and dots lets the names be compared even for files that do not exist yet,
    // such as a -wal about to appear. Comparing device and inode as well catches a hard link under
    // another name. With the board at b.partial, a backup to b is refused through its second
    // candidate.
    const std::filesystem::path boardPath = std::filesystem::weakly_canonical(board, ignored);
    for (const std::string& candidate : {target, target + ".partial"}) {
        const std::filesystem::path resolved = std::filesystem::weakly_canonical(candidate, ignored);
        struct stat candidateInfo {};
        const bool exists = ::stat(candidate.c_str(), &candidateInfo) == 0;
        for (const char* suffix : kLiveSuffixes) {
            const std::string live = board + suffix;
            struct stat liveInfo {};
            const bool sameName = resolved == std::filesystem::path(boardPath.string() + suffix);
            const bool sameInode = exists && ::stat(live.c_str(), &liveInfo) == 0 && SameFile(candidateInfo, liveInfo);
            if (sameName || sameInode) {
                throw std::runtime_error("refusing to write the backup onto " + live +
                                         ", a file of the live board: give a path elsewhere");
            }
        }
    }
}

// Resets a kept statement when the scope ends, however it ends: a statement left mid-way would hold
// its read transaction open.
class Using {
public:
    explicit Using(Statement& statement) : statement_(statement) {}
    ~Using() { statement_.Reset(); }
    Using(const Using&) = delete;
    Using& operator=(const Using&) = delete;
    Statement* operator->() { return &statement_; }

private:
    Statement& statement_;
};

}  // namespace

// The statements of the paths every add and fetch takes, prepared once.
struct SqliteStore::Prepared {
    // An upsert keeps a name's best score: with 500 stored, another 500 changes nothing, not even
    // the time, while 501 replaces both. In the trim, LIMIT -1 means no limit and OFFSET skips the
    // rows to keep, so keeping 100 of 103 deletes the last 3. The statements name the tables, so
    // they can be prepared only once the tables exist.
    explicit Prepared(sqlite3* db)
        : begin(db, "BEGIN IMMEDIATE"),
          commit(db, "COMMIT"),
          upsert(db,
                 "INSERT INTO scores(name, score, added) VALUES(?1, ?2, ?3) "
                 "ON CONFLICT(name) DO UPDATE SET score = excluded.score, added = excluded.added "
                 "WHERE excluded.score > scores.score"),
          trim(db,
               "DELETE FROM scores WHERE name IN (SELECT name FROM scores "
               "ORDER BY score DESC, added ASC, name ASC LIMIT -1 OFFSET ?1)"),
          top(db, "SELECT name, score, added FROM scores ORDER BY score DESC, added ASC, name ASC LIMIT ?1"),
          dataVersion(db, "PRAGMA data_version") {}

    Statement begin, commit, upsert, trim, top, dataVersion;
};

SqliteStore::SqliteStore(const std::string& path) : path_(path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno != ENOENT) throw std::runtime_error(SystemError("cannot read database " + path));
        CreateBoard(path);
    } else if (!S_ISREG(info.st_mode)) {
        throw std::runtime_error(path + " is not a regular file; refusing to use it");
    } else if (info.st_size == 0) {
        // SQLite would take an empty file for a new database, so it is turned away before the
        // open.
        throw std::runtime_error(path + " is empty (0 bytes), not a leaderboard database; refusing to use it");
    } else {
        RefuseUnwritable(path);
    }
    db_ = OpenConnection(path, SQLITE_OPEN_READWRITE);
    try {
        CheckBoard(db_, path);
        {
            Statement wal(db_, "PRAGMA journal_mode=WAL");
            if (!wal.Step() || wal.Text(0) != "wal") throw std::runtime_error("database does not accept WAL mode");
        }
        // Unlike WAL mode this setting belongs to the connection and is not stored in the file, so
        // it is set at each open.
        Exec("PRAGMA synchronous=FULL");
        prepared_ = std::make_unique<Prepared>(db_);
        const Codes codes = GetCodes();
        if (!IsValidReadCode(codes.readCode) || !IsValidWriteCode(codes.writeCode)) {
            throw std::runtime_error("the database holds malformed access codes");
        }
    } catch (...) {
        // The destructor does not run when the constructor throws, so the clean-up is done here;
        // sqlite3_close refuses while statements are still open.
        prepared_.reset();
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

SqliteStore::~SqliteStore() {
    prepared_.reset();  // Statements go before their connection.
    sqlite3_close(db_);
}

void SqliteStore::Exec(const char* sql) { ExecOn(db_, sql); }

Codes SqliteStore::GetCodes() {
    std::lock_guard lock(mutex_);
    Codes codes;
    Statement select(db_, "SELECT key, value FROM meta WHERE key IN ('read_code', 'write_code')");
    while (select.Step()) (select.Text(0) == "read_code" ? codes.readCode : codes.writeCode) = select.Text(1);
    return codes;
}

void SqliteStore::SetCodes(const Codes& codes) {
    if (!IsValidReadCode(codes.readCode) || !IsValidWriteCode(codes.writeCode)) {
        throw std::runtime_error("malformed access codes");
    }
    std::lock_guard lock(mutex_);
    Exec("BEGIN IMMEDIATE");
    try {
        WriteCodes(db_, codes);
        Exec("COMMIT");
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

std::uint64_t SqliteStore::DataVersion() {
    // The version moves when another connection commits, not with commits on this one; the
    // verified store's connection counts as another.
    Using version(prepared_->dataVersion);
    if (!version->Step()) throw std::runtime_error("sqlite: PRAGMA data_version gave no row");
    return static_cast<std::uint64_t>(version->Int(0));
}

std::uint64_t SqliteStore::Add(std::span<const Entry> entries, int maxStoredRows) {
    std::lock_guard lock(mutex_);
    // Outside the try: if BEGIN fails there is no transaction to roll back.
    Using(prepared_->begin)->Run();
    try {
        // Read under the write lock: every commit of someone else's before this one is counted in it.
        const std::uint64_t stamp = DataVersion();
        for (const Entry& entry : entries) {
            Using upsert(prepared_->upsert);
            upsert->BindText(1, entry.name);
            upsert->BindInt(2, entry.score);
            upsert->BindInt(3, entry.addedUnix);
            upsert->Run();
        }
        // Zero or less keeps all rows; otherwise a row added just now may be trimmed again if it
        // ranks too low.
        if (maxStoredRows > 0) {
            Using trim(prepared_->trim);
            trim->BindInt(1, maxStoredRows);
            trim->Run();
        }
        Using(prepared_->commit)->Run();
        return stamp;
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

std::vector<Entry> SqliteStore::Top(int maxRows) {
    std::lock_guard lock(mutex_);
    std::vector<Entry> rows;
    Using select(prepared_->top);
    select->BindInt(1, maxRows);
    while (select->Step()) rows.push_back(Entry{select->Text(0), static_cast<int>(select->Int(1)), select->Int(2)});
    return rows;
}

bool SqliteStore::Remove(const std::string& name) {
    std::lock_guard lock(mutex_);
    Statement remove(db_, "DELETE FROM scores WHERE name = ?1");
    remove.BindText(1, name);
    remove.Run();
    // The count belongs to the connection's latest change, so it is read before the lock is
    // released.
    return sqlite3_changes(db_) > 0;
}

std::int64_t SqliteStore::RowCount() {
    std::lock_guard lock(mutex_);
    Statement count(db_, "SELECT count(*) FROM scores");
    return count.Step() ? count.Int(0) : 0;
}

std::uint64_t SqliteStore::ChangeStamp() {
    std::lock_guard lock(mutex_);
    return DataVersion();
}

bool SqliteStore::TakesWrites() {
    std::lock_guard lock(mutex_);
    if (sqlite3_db_readonly(db_, "main") != 0) return false;
    // Taking the write lock and dropping it is the test; it may wait out the 5000 ms busy timeout,
    // and a writer that holds on longer also gives false.
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return true;
}

std::unique_ptr<VerifiedStore> SqliteStore::OpenVerifiedStore() { return std::make_unique<SqliteVerifiedStore>(path_); }

void SqliteStore::Backup(const std::string& file) {
    RefuseLiveTarget(path_, file);
    const std::string partial = file + ".partial";
    // Created here with mode 0600 because the copy holds the access codes; SQLite then opens the
    // existing file and fills it.
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error(SystemError("cannot write " + partial));
    ::fchmod(fd, 0600);  // An older file of that name may have had a wider mode.
    ::close(fd);
    sqlite3* target = nullptr;
    try {
        target = OpenConnection(partial, SQLITE_OPEN_READWRITE);
        std::lock_guard lock(mutex_);
        sqlite3_backup* backup = sqlite3_backup_init(target, "main", db_, "main");
        if (!backup) throw std::runtime_error(std::string("backup: ") + sqlite3_errmsg(target));
        // -1 copies all pages in one call, while the mutex keeps the store's other methods off
        // this connection.
        const int rc = sqlite3_backup_step(backup, -1);
        // Finished before the result is judged, since an unfinished backup would keep the target
        // from closing.
        sqlite3_backup_finish(backup);
        if (rc != SQLITE_DONE) throw std::runtime_error(std::string("backup: ") + sqlite3_errstr(rc));
        // The copied header still says WAL; switching to DELETE makes the backup a single file
        // with no -wal beside it.
        ExecOn(target, "PRAGMA journal_mode=DELETE");
    } catch (...) {
        sqlite3_close(target);
        ::unlink(partial.c_str());
        throw;
    }
    sqlite3_close(target);
    if (::rename(partial.c_str(), file.c_str()) != 0) {
        // Saved now, because unlink may change errno.
        const std::string reason = std::strerror(errno);
        ::unlink(partial.c_str());
        throw std::runtime_error("cannot write " + file + ": " + reason);
    }
}

}  // namespace lbserver
