/*
 * Wraps one sqlite3_stmt from compile to finalize and turns SQLite's error codes into
 * std::runtime_error. A caller binds values from index 1, steps through the rows and reads their
 * columns from index 0. Reset comes before binding again, since SQLite refuses to bind to a
 * statement that is mid-run. The connection is borrowed and has to outlive the object.
 */
#pragma once
// A prepared SQLite statement, shared by the stores that keep their tables in one SQLite file.

#include <sqlite3.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace lbserver {

// A prepared statement released with its scope.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
            throw std::runtime_error(std::string("sqlite prepare: ") + sqlite3_errmsg(db));
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void BindText(int index, const std::string& text) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the caller's string may
        // go away before Step.
        Check(sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
    }
    void BindInt(int index, std::int64_t value) { Check(sqlite3_bind_int64(stmt_, index, value)); }
    void BindBlob(int index, const std::string& bytes) {
        Check(sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
    }

    // True while a row is available; throws on error.
    bool Step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw std::runtime_error(std::string("sqlite step: ") + sqlite3_errmsg(db_));
    }
    void Run() {
        while (Step()) {}
    }
    void Reset() {
        sqlite3_reset(stmt_);
        // Resetting alone keeps the old values, so without this a parameter left unbound in the
        // next run would reuse the previous one.
        sqlite3_clear_bindings(stmt_);
    }

    std::string Text(int column) const {
        // The pointer is fetched before the byte count, because fetching may convert the value. A
        // NULL column reads as an empty string, which IsNull tells apart.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
    }
    std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
    std::string Blob(int column) const {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
        return bytes ? std::string(bytes, static_cast<size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
    }
    bool IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

private:
    void Check(int rc) {
        if (rc != SQLITE_OK) throw std::runtime_error(std::string("sqlite bind: ") + sqlite3_errmsg(db_));
    }
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace lbserver
