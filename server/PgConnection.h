#pragma once
// One libpq session with its statements prepared, shared by the stores that keep their tables in
// PostgreSQL; values travel as bound parameters only.

#include <libpq-fe.h>

#include <charconv>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace lbserver {

struct StatementText {
    const char* name;
    const char* sql;
};

// A PGresult released with its scope.
class PgResult {
public:
    explicit PgResult(PGresult* result) : result_(result) {}
    ~PgResult() { PQclear(result_); }
    PgResult(PgResult&& other) noexcept : result_(std::exchange(other.result_, nullptr)) {}
    PgResult(const PgResult&) = delete;
    PgResult& operator=(const PgResult&) = delete;
    PgResult& operator=(PgResult&&) = delete;

    int Rows() const { return PQntuples(result_); }
    bool IsNull(int row, int column) const { return PQgetisnull(result_, row, column) != 0; }
    std::string Text(int row, int column) const {
        return std::string(PQgetvalue(result_, row, column), static_cast<size_t>(PQgetlength(result_, row, column)));
    }
    std::int64_t Int(int row, int column) const {
        std::int64_t value = 0;
        const char* text = PQgetvalue(result_, row, column);
        std::from_chars(text, text + PQgetlength(result_, row, column), value);
        return value;
    }
    bool Bool(int row, int column) const { return PQgetvalue(result_, row, column)[0] == 't'; }
    const PGresult* Raw() const { return result_; }

private:
    PGresult* result_;
};

inline std::string PgTrimmed(const char* message) {
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// One libpq session with every statement prepared. Not shared between threads.
class PgConnection {
public:
    enum class Commit { Durable, Fast };

    // `statements` are prepared on first use and must outlive the session.
    PgConnection(const std::string& url, Commit commit, std::span<const StatementText> statements)
        : commit_(commit), statements_(statements) {
        // Named in pg_stat_activity and the server's log, unless the URL names the session itself.
        const char* keywords[] = {"dbname", "fallback_application_name", nullptr};
        const char* values[] = {url.c_str(), "rollguard-leaderboard", nullptr};
        connection_ = PQconnectdbParams(keywords, values, 1);
        if (PQstatus(connection_) != CONNECTION_OK) {
            const std::string message = PgTrimmed(PQerrorMessage(connection_));
            PQfinish(connection_);
            throw std::runtime_error("cannot connect to PostgreSQL: " + message);
        }
        try {
            Configure();
        } catch (...) {
            PQfinish(connection_);
            throw;
        }
    }
    ~PgConnection() { PQfinish(connection_); }
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // A prepared statement by name; throws std::runtime_error when it fails. A session found broken
    // is opened again; outside a transaction the statement is then sent once more (every statement
    // here gives the same result when applied twice).
    PgResult Run(const char* name, std::span<const std::string> params = {}) {
        Reconnect();
        std::vector<const char*> values;
        values.reserve(params.size());
        for (const std::string& p : params) values.push_back(p.c_str());
        const bool alone = PQtransactionStatus(connection_) == PQTRANS_IDLE;
        PgResult result(
            PQexecPrepared(connection_, name, static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0));
        if (alone && !Succeeded(result) && PQstatus(connection_) == CONNECTION_BAD) {
            Reconnect();
            PgResult again(
                PQexecPrepared(connection_, name, static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0));
            Check(again);
            return again;
        }
        Check(result);
        return result;
    }

    // A statement without parameters (schema and session settings).
    PgResult Exec(const char* sql) {
        PgResult result(PQexecParams(connection_, sql, 0, nullptr, nullptr, nullptr, nullptr, 0));
        Check(result);
        return result;
    }

private:
    void Configure() {
        const char* encoding = PQparameterStatus(connection_, "server_encoding");
        const std::string serverEncoding = encoding ? encoding : "";
        if (serverEncoding != "UTF8" && serverEncoding != "SQL_ASCII") {
            throw std::runtime_error("the PostgreSQL database must use the UTF8 encoding, not " + serverEncoding);
        }
        if (PQsetClientEncoding(connection_, "UTF8") != 0) throw std::runtime_error("cannot set client encoding");
        Exec(commit_ == Commit::Durable ? "SET synchronous_commit = on" : "SET synchronous_commit = off");
        Exec("SET statement_timeout = '30s'");
        Exec("SET client_min_messages = warning");
        prepared_ = false;
    }

    void Prepare() {
        for (const StatementText& statement : statements_) {
            PgResult result(PQprepare(connection_, statement.name, statement.sql, 0, nullptr));
            Check(result);
        }
        prepared_ = true;
    }

    // Tables may not exist when the session opens, so statements are prepared on first use.
    void Reconnect() {
        if (PQstatus(connection_) == CONNECTION_BAD) {
            PQreset(connection_);
            if (PQstatus(connection_) != CONNECTION_OK) {
                throw std::runtime_error("PostgreSQL connection lost: " + PgTrimmed(PQerrorMessage(connection_)));
            }
            Configure();
        }
        if (!prepared_) Prepare();
    }

    static bool Succeeded(const PgResult& result) {
        const ExecStatusType status = result.Raw() ? PQresultStatus(result.Raw()) : PGRES_FATAL_ERROR;
        return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    }

    void Check(const PgResult& result) {
        if (Succeeded(result)) return;
        const PGresult* raw = result.Raw();
        throw std::runtime_error("PostgreSQL: " +
                                 PgTrimmed(raw ? PQresultErrorMessage(raw) : PQerrorMessage(connection_)));
    }

    PGconn* connection_ = nullptr;
    const Commit commit_;
    const std::span<const StatementText> statements_;
    bool prepared_ = false;
};

}  // namespace lbserver
