// A name's rank and the rows around it on a verified board of many entries, against counting the
// longer games with the board's own index (a scan of every row above the name), in the same run.
//
//   verified-rank-bench DB [ENTRIES] [QUERIES]
//
// DB is a SQLite file (made when missing) or a postgresql:// URL; ENTRIES (default 1000000) are
// written straight into the board's table, then the daily store counts them as it does for a board
// that predates it. Prints the milliseconds per query: median, 95th percentile and the slowest.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "BoardStore.h"
#include "DailyBoard.h"
#include "DailyStore.h"
#include "PgConnection.h"
#include "VerifiedStore.h"

namespace {

using Clock = std::chrono::steady_clock;

// Times are spread over five minutes with about three games per millisecond value.
constexpr const char* kSqliteFill =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1)"
    " INSERT INTO verified_entries(id, name, time_ms, added, ticket, replay)"
    " SELECT printf('%016x', i), 'P' || i, (i * 7919) % 300000, 1700000000000 + i, '', x'00' FROM n";
constexpr const char* kPgFill =
    "INSERT INTO rollguard_verified_entries(id, name, time_ms, added, ticket, replay)"
    " SELECT lpad(to_hex(i), 16, '0'), 'P' || i, (i * 7919) % 300000, 1700000000000 + i, '', '\\x00'::bytea"
    " FROM generate_series(1, $1::bigint) i";

void Fill(const std::string& db, long long entries) {
    if (lbserver::IsPostgresUrl(db)) {
        static constexpr lbserver::StatementText kFill[] = {{"fill", kPgFill}};
        lbserver::PgConnection session(db, lbserver::PgConnection::Commit::Fast, kFill);
        session.Exec("SET statement_timeout = 0");
        const std::string count[] = {std::to_string(entries)};
        session.Run("fill", count);
        session.Exec("ANALYZE rollguard_verified_entries");
        return;
    }
    sqlite3* handle = nullptr;
    sqlite3_open(db.c_str(), &handle);
    sqlite3_stmt* fill = nullptr;
    sqlite3_prepare_v2(handle, kSqliteFill, -1, &fill, nullptr);
    sqlite3_bind_int64(fill, 1, entries);
    if (sqlite3_step(fill) != SQLITE_DONE) std::fprintf(stderr, "fill: %s\n", sqlite3_errmsg(handle));
    sqlite3_finalize(fill);
    sqlite3_exec(handle, "ANALYZE", nullptr, nullptr, nullptr);
    sqlite3_close(handle);
}

// Counts the rows above time t with the board's index, as a rank without the counts would.
struct Scan {
    explicit Scan(const std::string& db) : db(db) {
        if (lbserver::IsPostgresUrl(db)) {
            pg = std::make_unique<lbserver::PgConnection>(db, lbserver::PgConnection::Commit::Fast,
                                                          std::span<const lbserver::StatementText>(kPg));
        } else {
            sqlite3_open(db.c_str(), &handle);
            sqlite3_prepare_v2(handle, "SELECT count(*) FROM verified_entries WHERE time_ms > ?1", -1, &count, nullptr);
        }
    }
    ~Scan() {
        sqlite3_finalize(count);
        sqlite3_close(handle);
    }
    long long Above(int timeMs) {
        if (pg) {
            const std::string params[] = {std::to_string(timeMs)};
            return pg->Run("above", params).Int(0, 0);
        }
        sqlite3_reset(count);
        sqlite3_bind_int(count, 1, timeMs);
        sqlite3_step(count);
        return sqlite3_column_int64(count, 0);
    }
    static constexpr lbserver::StatementText kPg[] = {
        {"above", "SELECT count(*) FROM rollguard_verified_entries WHERE time_ms > $1::integer"}};
    std::string db;
    std::unique_ptr<lbserver::PgConnection> pg;
    sqlite3* handle = nullptr;
    sqlite3_stmt* count = nullptr;
};

void Report(const char* label, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("%-28s median %.3f ms  p95 %.3f ms  max %.3f ms  (%zu queries)\n", label, ms[ms.size() / 2],
                ms[ms.size() * 95 / 100], ms.back(), ms.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DB [ENTRIES] [QUERIES]\n", argv[0]);
        return 2;
    }
    const std::string db = argv[1];
    const long long entries = argc > 2 ? std::stoll(argv[2]) : 1000000;
    const int queries = argc > 3 ? std::stoi(argv[3]) : 2000;
    try {
        const auto board = lbserver::OpenBoardStore(db);
        const auto verified = board->OpenVerifiedStore();
        auto started = Clock::now();
        Fill(db, entries);
        const auto daily = lbserver::OpenDailyStore(db);
        std::printf("%lld entries written and counted in %.1f s\n", entries,
                    std::chrono::duration<double>(Clock::now() - started).count());

        std::mt19937_64 random(7);
        std::uniform_int_distribution<long long> pick(1, entries);
        std::vector<double> rank, scan;
        long long checked = 0;
        Scan reference(db);
        for (int q = 0; q < queries; ++q) {
            const long long player = pick(random);
            started = Clock::now();
            const lbserver::RankView view = daily->RankOf("P" + std::to_string(player), lbserver::kRankAround);
            rank.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
            if (view.rank == 0 || view.rows.empty()) {
                std::fprintf(stderr, "P%lld has no rank\n", player);
                return 1;
            }
            if (q % 20 == 0) {  // The scan is slow: one in twenty, which also checks the counts.
                started = Clock::now();
                const long long above = reference.Above(static_cast<int>(player * 7919 % 300000));
                scan.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
                if (view.rank <= above) {
                    std::fprintf(stderr, "P%lld: rank %d with %lld longer games\n", player, view.rank, above);
                    return 1;
                }
                ++checked;
            }
        }
        Report("rank and 5+5 neighbours", rank);
        Report("count by index scan", scan);
        std::printf("(%lld ranks checked against the scan)\n", checked);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
