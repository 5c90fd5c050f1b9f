/*
 * Declares a DailyStore whose results are keyed by a day string or, for the period calls, by a
 * board name. Seeds and tickets are tied to a day, Accept takes an entry for a day, and the
 * remaining calls read places, replays and rankings back. The whole object shares one database
 * session and one mutex.
 */
#pragma once
// The daily board in the board's PostgreSQL database: tables `rollguard_verified_daily_seeds`,
// `rollguard_verified_daily_tickets`, `rollguard_verified_daily_entries`,
// `rollguard_verified_period_rows` and `rollguard_verified_rank_blocks` (with the trigger that keeps the all-time
// board's blocks), on one durable session. Several instances may share them.

#include <memory>
#include <mutex>
#include <string>

#include "DailyStore.h"

namespace lbserver {

class PgConnection;
class PgResult;

class PgDailyStore final : public DailyStore {
public:
    explicit PgDailyStore(const std::string& url);
    // Must be defined where PgConnection is complete, because unique_ptr cannot delete the type
    // that is only forward-declared here.
    ~PgDailyStore() override;
    PgDailyStore(const PgDailyStore&) = delete;
    PgDailyStore& operator=(const PgDailyStore&) = delete;

    std::uint64_t SeedOf(const std::string& day, const std::function<std::uint64_t()>& draw) override;
    // Takes no draw function, so a day without a seed can be told apart from a seed of 0 by the
    // empty optional.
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

    // A libpq connection must not be used by two threads at once, so hold this around work on the
    // session.
    std::mutex mutex;
    std::unique_ptr<PgConnection> session;
};

}  // namespace lbserver
