#pragma once
// The verified board's routes under /verified/v1/ (paths below are relative to it):
//   GET  info                       -> {"version":1,"maxReplayBytes":N}
//   POST tickets                    -> 201 {"ticket":T,"seed":S,"expiresInSeconds":E}
//   POST tickets/T/start            -> 204
//   POST tickets/T/replay?name=&time= (body: the replay file) -> 202 {"status":"queued"}
//   GET  tickets/T                  -> {"status":...,"reason"|"entry","rank"}
//   GET  top                        -> {"entries":[{"id","name","timeMs","date"}...]}
//   GET  entries/ID/replay          -> the replay file
// and, with a daily board, POST tickets?board=daily and DailyBoard's routes.
// Every other answer is an error status with {"error":"<reason>"}. Requests are served in order by
// one thread of the board's own (the store's writes never hold a transport thread); submissions join
// the queue in the database, shared fairly between client addresses (VerifyQueue) and by every
// instance on the database, whose workers verify them with the game (VerifyPool, Verifier,
// Verification).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "DailyBoard.h"
#include "HttpExchange.h"
#include "Tickets.h"
#include "Verification.h"
#include "VerifiedMetrics.h"
#include "VerifiedStore.h"
#include "Verifier.h"
#include "VerifyPool.h"

namespace lbserver {

inline constexpr std::string_view kVerifiedPrefix = "/verified/v1/";
inline constexpr int kVerifiedTopEntries = 100;

struct VerifiedOptions {
    VerifierOptions verifier;
    int workers = 1;
    size_t queueCapacity = 32;                    // Submissions waiting, of every instance on the database.
    size_t waitingPerAddress = 2;                 // Of them, from one client address.
    int attempts = 3;                             // Verifications tried before "cannot verify" ends a ticket.
    std::chrono::milliseconds retryAfter{60000};  // Between them.
    // A worker's hold on the submission it verifies, renewed every third of it while the game plays;
    // once it runs out (its instance died) another worker takes the submission again.
    std::chrono::milliseconds lease{30000};
    std::chrono::milliseconds poll{1000};  // How often an idle worker looks at the queue.
    std::string build;  // The verifier's build identity, for the checks before a replay is queued; "": unknown.
    size_t maxReplayBytes = 4u << 20;
    TicketRules tickets;
    WallTolerance tolerance;
    WallClock now = WallNow;
    std::function<std::uint64_t()> drawSeed = MakeSeed;
    // The daily board's store (opened once the verified board's tables exist); empty: no daily board.
    std::function<std::unique_ptr<DailyStore>()> openDaily;
};

class VerifiedBoard {
public:
    // Starts serving and verifying the queue in the store (with what an earlier run left in it).
    VerifiedBoard(VerifiedStore& store, VerifiedOptions options);
    ~VerifiedBoard();
    VerifiedBoard(const VerifiedBoard&) = delete;
    VerifiedBoard& operator=(const VerifiedBoard&) = delete;

    // The metrics' route label of a request for `path` (relative to the prefix).
    static const char* RouteOf(std::string_view path);
    size_t BodyLimit(std::string_view method, std::string_view path) const;
    // The answer to a replay over maxReplayBytes.
    HttpResponse TooLarge() const;
    // Answers through `reply`, later and from the board's thread. `client` is the caller's address.
    void Handle(const HttpRequest& request, std::string_view path, const std::string& client, HttpReply reply);

    // The board's counters and gauges in the Prometheus text format.
    std::string MetricsText() const;

    // Kills the games being verified (their submissions stay queued for the next start), waits for
    // the workers, then answers what is still waiting and stops the board's thread.
    void Stop();

private:
    struct Bucket {
        double tokens = 0;
        UnixMs at = 0;
    };

    // False (nothing queued) once the board's thread is stopping.
    bool Post(std::function<void()> task);
    void ServeDesk();
    HttpResponse Answer(const HttpRequest& request, std::string_view path, const std::string& client, UnixMs now);
    HttpResponse Issue(const std::string& client, UnixMs now, bool forToday = false);
    HttpResponse Start(const std::string& id, UnixMs now);
    HttpResponse Submit(const HttpRequest& request, const std::string& id, UnixMs now);
    HttpResponse Status(const std::string& id, UnixMs now);
    HttpResponse Top();
    HttpResponse EntryReplay(const std::string& id);
    // The ticket, or the answer for one that is unknown or expired.
    std::optional<Ticket> UsableTicket(const std::string& id, UnixMs now, HttpResponse& refusal);
    // True (and a token taken) when the client may have another ticket; else the seconds to wait.
    bool TakeIssueToken(const std::string& client, UnixMs now, int& retryAfter);
    // Takes one due submission from the queue and decides it; false when none was due.
    bool VerifyNext();
    void Decide(const VerifyClaim& claim);
    void RenewLeases();
    // The replay that a submission carries, refused before it is queued; empty when it may be.
    std::string RefusalBeforeQueue(const Ticket& submitted, const std::string& replay) const;

    VerifiedStore& store_;
    const VerifiedOptions options_;
    Verifier verifier_;

    std::mutex deskMutex_;
    std::condition_variable deskWake_;
    std::deque<std::function<void()>> desk_;
    bool deskStopping_ = false;
    std::thread deskThread_;
    std::unordered_map<std::string, Bucket> buckets_;  // The desk's only.
    std::uint64_t issued_ = 0;

    VerifiedMetrics metrics_;
    const std::string holder_;  // This instance's name on the leases it takes.
    mutable std::mutex heldMutex_;
    std::set<std::string> held_;  // The tickets this instance verifies now.
    std::unique_ptr<DailyBoard> daily_;
    std::unique_ptr<VerifyPool> pool_;  // Last: its workers use everything above.
};

}  // namespace lbserver
