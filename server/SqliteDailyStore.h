/*
 * Keeps one counted run per player and day and answers with top lists, ranks and replays for the
 * day, week, month and all-time boards. A day's seed is drawn once and then reused, and tickets
 * are tied to a day before their runs are accepted onto it. Accepting a run also updates the block
 * counts from which ranks are worked out. Calls share one connection and take turns on a mutex.
 */
#pragma once
// The daily board in the board's SQLite file, on a connection of its own: tables
// `verified_daily_seeds`, `verified_daily_tickets`, `verified_daily_entries`,
// `verified_period_rows` and `verified_rank_blocks` (with the triggers that keep the all-time board's blocks).

#include <mutex>
#include <string>

#include "DailyStore.h"

// Declared here so that files including this header don't need `sqlite3.h`.
struct sqlite3;

namespace lbserver {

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
    // Defined in the source file; a declaration is enough here because the helpers take it by
    // reference.
    struct Scope;
    void Count(const std::string& board, int timeMs, int delta);
    RankView Around(const Scope& scope, const std::string& name, int around);
    int Place(const Scope& scope, int timeMs, std::int64_t added, std::int64_t seq);

    std::mutex mutex;
    sqlite3* db = nullptr;
};

}  // namespace lbserver
