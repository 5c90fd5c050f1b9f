#pragma once
// What the verified board's and the daily board's stores share on the board's PostgreSQL
// database: transactions on a session, replays as hex text, the statements that decide a ticket
// being verified, and the session that sets up a store's tables.

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <type_traits>

#include "PgConnection.h"

namespace lbserver {

// The database's clock in milliseconds since the Unix epoch, as an SQL expression: leases are
// times of the database's clock, whatever the clocks of the machines verifying.
#define ROLLGUARD_PG_NOW_MS "(extract(epoch from clock_timestamp()) * 1000)::bigint"

// $1 the ticket, $2 the holder: one row (locked until the transaction ends) when the holder
// verifies the ticket now.
inline constexpr StatementText kHoldsVerification = {
    "holds_verification",
    "SELECT 1 FROM rollguard_verified_tickets WHERE id = $1 AND state = 'verifying' AND holder = $2"
    " AND replay IS NOT NULL FOR UPDATE"};
// $1 the ticket, $2 the entry it made.
inline constexpr StatementText kMarkAccepted = {
    "mark_accepted",
    "UPDATE rollguard_verified_tickets SET state = 'accepted', entry = $2, replay = NULL, holder = '',"
    " lease_until = 0 WHERE id = $1"};

// Runs `change` inside one transaction on the session, rolled back when it throws.
template <typename Change>
auto InTransaction(PgConnection& session, Change&& change) {
    session.Exec("BEGIN");
    try {
        if constexpr (std::is_void_v<decltype(change())>) {
            change();
            session.Exec("COMMIT");
        } else {
            auto result = change();
            session.Exec("COMMIT");
            return result;
        }
    } catch (...) {
        try {
            session.Exec("ROLLBACK");
        } catch (const std::exception&) {}
        throw;
    }
}

// A durable session with `statements`, after `setUp` ran in one transaction under the advisory
// lock `setupLockKey` (so that instances starting together set the tables up one after the other).
std::unique_ptr<PgConnection> OpenBoardSession(const std::string& url, std::span<const StatementText> statements,
                                               const char* setupLockKey,
                                               const std::function<void(PgConnection&)>& setUp);

std::string ToHex(const std::string& bytes);
std::string FromHex(const std::string& hex);

}  // namespace lbserver
