/*
 * Answers the routes of the verified board and has submitted replays verified in the background.
 * Handle passes requests, except for "info", to a single desk thread, which answers them in order
 * through Answer. A ticket is issued, started and queued there; pool workers then claim queued
 * submissions from the store, and Decide records the result. Conditional updates and leases in the
 * store keep requests, workers and other instances from deciding one ticket twice. deskMutex_
 * guards the desk's queue, and heldMutex_ guards the ids being verified here, which the workers,
 * the lease renewal and the metrics share.
 */
#include "VerifiedBoard.h"

#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

#include "Days.h"
#include "HttpExchange.h"
#include "Names.h"
#include "ServiceLog.h"
#include "replay/ReplayFile.h"

namespace lbserver {

namespace {

constexpr const char* kJsonType = "application/json";
constexpr int kQueueFullRetrySeconds = 30;
constexpr std::uint64_t kPruneEvery = 256;
constexpr size_t kMaxRememberedClients = 100000;

HttpResponse Json(int status, const nlohmann::json& body) {
    HttpResponse response;
    response.status = status;
    response.SetHeader("Cache-Control", "no-store");
    // Names and reasons may hold bytes that are not valid UTF-8; dump would throw on them by
    // default, so they are replaced instead.
    response.SetBody(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), kJsonType);
    return response;
}

HttpResponse Error(int status, const std::string& reason) { return Json(status, {{"error", reason}}); }

HttpResponse Busy(const std::string& reason, int retryAfterSeconds) {
    HttpResponse response = Error(429, reason);
    // At least one second, so that a client is never told to retry at once.
    response.SetHeader("Retry-After", std::to_string(std::max(1, retryAfterSeconds)));
    return response;
}

HttpResponse NoContent() {
    HttpResponse response;
    response.status = 204;
    return response;
}

// Whole milliseconds as the game sends them: decimal digits only, 0..INT32_MAX.
std::optional<int> ParseMilliseconds(std::string_view text) {
    // INT32_MAX has ten digits, so longer text is out of range and stoll cannot overflow.
    // "9999999999" passes here and fails the range check below.
    if (text.empty() || text.size() > 10 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const long long value = std::stoll(std::string(text));
    if (value > INT32_MAX) return std::nullopt;
    return static_cast<int>(value);
}

bool IsRead(std::string_view method) { return method == "GET" || method == "HEAD"; }

// A short, harmless form of a ticket id for the log: knowing the whole id is the right to use it.
std::string Shown(const std::string& ticketId) { return ticketId.substr(0, 8); }

void LogLine(const std::string& text, LogLevel level = LogLevel::Info) { WriteLog(level, "verified board: " + text); }

// Names this instance on its leases: the machine and the process, for an operator reading the
// queue, and a random part, as a process id is used again after a restart.
std::string HolderName() {
    char host[256] = "";
    // gethostname may leave a cut name without its terminator; the byte held back stays zero from
    // the initializer.
    if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
    return std::string(host) + ":" + std::to_string(::getpid()) + ":" + MakeTicketId().substr(0, 8);
}

}  // namespace

VerifiedBoard::VerifiedBoard(VerifiedStore& store, VerifiedOptions options)
    : store_(store), options_(std::move(options)), verifier_(this->options_.verifier), holder_(HolderName()) {
    // Has to be set before the threads start, as the desk and the workers read daily_ without a
    // lock.
    if (this->options_.openDaily)
        daily_ = std::make_unique<DailyBoard>(this->options_.openDaily(), this->options_.drawSeed);
    deskThread_ = std::thread([this] { ServeDesk(); });
    // Leases are renewed at a third of their length, at least 1 ms, so one late or failed renewal
    // leaves time for another before the lease runs out.
    pool_ = std::make_unique<VerifyPool>(
        this->options_.workers, this->options_.poll, std::max(this->options_.lease / 3, std::chrono::milliseconds(1)),
        [this] { return VerifyNext(); }, [this] { RenewLeases(); });
}

VerifiedBoard::~VerifiedBoard() { Stop(); }

// The verifier goes first, so that workers are not held up by a game still playing when the pool
// stops. The desk goes last and still answers what was posted before the flag was set. The
// destructor calls this again after an explicit stop, hence the joinable test.
void VerifiedBoard::Stop() {
    verifier_.Stop();
    if (pool_) pool_->Stop();
    {
        std::lock_guard lock(deskMutex_);
        // Set under the mutex, so that ServeDesk cannot miss the change between testing its
        // condition and going to sleep.
        deskStopping_ = true;
    }
    deskWake_.notify_all();
    if (deskThread_.joinable()) deskThread_.join();
}

// Gives a path its route name, whatever the method. The names are string literals, so the pointer
// stays valid. Answer depends on the part counts tested here when it reads parts[1], so a new
// route must keep both in step.
const char* VerifiedBoard::RouteOf(std::string_view path) {
    const std::vector<std::string_view> parts = SplitPath(path);
    if (parts.size() == 1 && parts[0] == "info") return "verified_info";
    if (parts.size() == 1 && parts[0] == "tickets") return "verified_issue";
    if (parts.size() == 2 && parts[0] == "tickets") return "verified_status";
    if (parts.size() == 3 && parts[0] == "tickets" && parts[2] == "start") return "verified_start";
    if (parts.size() == 3 && parts[0] == "tickets" && parts[2] == "replay") return "verified_submit";
    if (parts.size() == 1 && parts[0] == "top") return "verified_top";
    if (parts.size() == 3 && parts[0] == "entries" && parts[2] == "replay") return "verified_replay";
    if (parts.size() == 1 && parts[0] == "daily") return "verified_daily";
    if (parts.size() == 2 && parts[0] == "daily") return "verified_daily_archive";
    if (parts.size() == 1 && parts[0] == "rank") return "verified_rank";
    if (parts.size() <= 2 && parts[0] == "week") return "verified_week";
    if (parts.size() <= 2 && parts[0] == "month") return "verified_month";
    return "verified_other";
}

// Just the POST of a replay gets the large limit; other requests, a GET on the same path included,
// keep the default one.
size_t VerifiedBoard::BodyLimit(std::string_view method, std::string_view path) const {
    const bool isSubmit = method == "POST" && std::string_view(RouteOf(path)) == "verified_submit";
    return isSubmit ? options_.maxReplayBytes : kDefaultBodyLimit;
}

HttpResponse VerifiedBoard::TooLarge() const {
    return Error(413, "the replay is larger than " + std::to_string(options_.maxReplayBytes) + " bytes");
}

void VerifiedBoard::Handle(const HttpRequest& request, std::string_view path, const std::string& client,
                           HttpReply reply) {
    // Taken on arrival, so time spent waiting for the desk does not count against a ticket's
    // deadlines.
    const UnixMs now = options_.now();
    // Needs no storage, so it is answered on the calling thread, without waiting behind the desk's
    // queue.
    if (IsRead(request.method) && path == "info") {
        return reply(Json(200, {{"version", 1}, {"maxReplayBytes", options_.maxReplayBytes}}));
    }
    // The task runs on the desk thread, perhaps after Handle has returned, so it holds its own
    // copies of the request, path, client and reply.
    const bool posted = Post([this, request, path = std::string(path), client, now, reply] {
        HttpResponse response;
        try {
            // An exception that left the task would end the desk thread and the process with it,
            // so storage errors become a 500 here.
            response = Answer(request, path, client, now);
        } catch (const std::exception& e) {
            LogLine(std::string("storage failed: ") + e.what(), LogLevel::Error);
            response = Error(500, "the verified board cannot be read or written now");
        }
        reply(std::move(response));
    });
    // A refused task is dropped without running, so the reply is called either there or here, not
    // twice.
    if (!posted) reply(Error(503, "the service is stopping"));
}

bool VerifiedBoard::Post(std::function<void()> task) {
    {
        std::lock_guard lock(deskMutex_);
        // Tested under the mutex that Stop sets the flag under, so a task taken here is still seen
        // by the desk before it ends.
        if (deskStopping_) return false;
        desk_.push_back(std::move(task));
    }
    deskWake_.notify_one();
    return true;
}

void VerifiedBoard::ServeDesk() {
    std::unique_lock lock(deskMutex_);
    for (;;) {
        deskWake_.wait(lock, [this] { return deskStopping_ || !desk_.empty(); });
        if (desk_.empty()) return;  // Stopping, and everything asked before it is answered.
        std::function<void()> task = std::move(desk_.front());
        desk_.pop_front();
        // Unlocked while the task runs, so that Post does not wait for storage and a task may
        // itself post.
        lock.unlock();
        task();
        lock.lock();
    }
}

// Runs on the desk thread. An unknown route gives 404 before the method is looked at, and a known
// route with the wrong method gives 405.
HttpResponse VerifiedBoard::Answer(const HttpRequest& request, std::string_view path, const std::string& client,
                                   UnixMs now) {
    const std::vector<std::string_view> parts = SplitPath(path);
    const std::string_view route = RouteOf(path);
    const bool read = IsRead(request.method);
    const bool post = request.method == "POST";
    if (route == "verified_other") return Error(404, "no such route of the verified board");
    const bool wantsPost = route == "verified_issue" || route == "verified_start" || route == "verified_submit";
    if (wantsPost ? !post : !read) return Error(405, "this route takes " + std::string(wantsPost ? "POST" : "GET"));
    if (route == "verified_issue") {
        const std::string board = QueryValue(request.target, "board");
        // Without a daily board, "daily" falls through to the 404 below instead of quietly giving
        // an all-time ticket.
        if (board == "daily" && daily_) return Issue(client, now, true);
        if (!board.empty() && board != "all") return Error(404, "no such board");
        return Issue(client, now);
    }
    if (route == "verified_daily" || route == "verified_daily_archive" || route == "verified_rank" ||
        route == "verified_week" || route == "verified_month") {
        if (!daily_) return Error(404, "no such route of the verified board");
        if (route == "verified_rank") return daily_->Rank(request, now);
        if (route == "verified_week" || route == "verified_month") {
            const PeriodKind kind = route == "verified_week" ? PeriodKind::Week : PeriodKind::Month;
            return daily_->PeriodBoard(kind, parts.size() == 2 ? parts[1] : std::string_view(), now);
        }
        return daily_->Day(route == "verified_daily" ? std::string_view() : parts[1], now);
    }
    if (route == "verified_top") return Top();
    if (route == "verified_replay") return EntryReplay(std::string(parts[1]));
    // Only the ticket routes with an id are left, and RouteOf matched them with two or three
    // parts, so parts[1] exists.
    const std::string id(parts[1]);
    if (route == "verified_start") return Start(id, now);
    if (route == "verified_submit") return Submit(request, id, now);
    return Status(id, now);
}

// A token bucket for each client: it starts full at the burst size, refills steadily at
// issuesPerHour, and a ticket costs one token. buckets_ has no lock, because it is reached from
// the desk thread through Issue. retryAfter is set on refusal only.
bool VerifiedBoard::TakeIssueToken(const std::string& client, UnixMs now, int& retryAfter) {
    const double perMs = options_.tickets.issuesPerHour / 3600000.0;
    const double burst = std::max(1.0, options_.tickets.issueBurst);
    if (buckets_.size() >= kMaxRememberedClients) {
        // A bucket that would be full by now can be forgotten without effect: a returning client
        // starts with a full one anyway.
        std::erase_if(buckets_, [&](const auto& item) {
            return item.second.tokens + perMs * static_cast<double>(now - item.second.at) >= burst;
        });
        if (buckets_.size() >= kMaxRememberedClients) buckets_.clear();  // Bounded memory before strictness.
    }
    auto [found, fresh] = buckets_.try_emplace(client, Bucket{burst, now});
    Bucket& bucket = found->second;
    // A clock set back adds nothing, rather than taking tokens away.
    bucket.tokens = std::min(burst, bucket.tokens + perMs * static_cast<double>(std::max<UnixMs>(0, now - bucket.at)));
    bucket.at = now;
    if (bucket.tokens >= 1) {
        bucket.tokens -= 1;
        return true;
    }
    // Whole seconds until one token is there, rounded up. At 60 tickets an hour a client with 0.25
    // tokens lacks 0.75, so it waits 45 s. With no refill at all the answer is an hour.
    retryAfter = perMs > 0 ? static_cast<int>(std::ceil((1 - bucket.tokens) / perMs / 1000)) : 3600;
    return false;
}

HttpResponse VerifiedBoard::Issue(const std::string& client, UnixMs now, bool forToday) {
    const TicketRules& rules = options_.tickets;
    int retryAfter = 0;
    if (!TakeIssueToken(client, now, retryAfter)) return Busy("too many tickets from this address", retryAfter);
    // Players behind one router share an address: the one who waited longest without starting a
    // game gives up a ticket, rather than everyone being locked out.
    const UnixMs fresh = now - rules.startWithin.count();
    while (store_.CountUnstarted(client, fresh) >= rules.maxUnstartedPerClient) {
        // Nothing could be retired, so the count would not fall; without the break this loop might
        // not end.
        if (!store_.RetireOldestUnstarted(client, fresh)) break;
    }
    Ticket ticket;
    // Daily tickets share the seed of the day, so their players meet the same game; others get a
    // newly drawn one.
    ticket.seed = forToday ? daily_->SeedOfToday(now) : options_.drawSeed();
    ticket.client = client;
    ticket.issuedMs = now;
    // An id the store does not take is replaced by a new one until the insert succeeds.
    do {
        ticket.id = MakeTicketId();
        // Marked first: a ticket with the day's seed is never taken for one of the all-time board.
        if (forToday) daily_->Store().MarkDaily(ticket.id, DayOf(now));
    } while (!store_.Insert(ticket));
    // Old tickets are cleared on every 256th issue of this instance, which spares the other
    // requests the cost and needs no timer.
    if (++issued_ % kPruneEvery == 0) store_.Prune(now - std::chrono::milliseconds(rules.keepFor).count());
    nlohmann::json body = {
        {"ticket", ticket.id},
        {"seed", ticket.seed},
        {"expiresInSeconds", std::chrono::duration_cast<std::chrono::seconds>(rules.startWithin).count()}};
    if (forToday) {
        body["board"] = "daily";
        body["date"] = DayOf(now);
    }
    return Json(201, body);
}

// The common first step of Start, Submit and Status. `refusal` is filled exactly when nothing is
// returned, so callers may return it as it is. Text that does not have the form of an id never
// reaches the store.
std::optional<Ticket> VerifiedBoard::UsableTicket(const std::string& id, UnixMs now, HttpResponse& refusal) {
    std::optional<Ticket> ticket = IsTicketId(id) ? store_.Find(id) : std::nullopt;
    if (!ticket) {
        refusal = Error(404, "no such ticket");
        return std::nullopt;
    }
    if (HasExpired(*ticket, now, options_.tickets)) {
        // The state tells which deadline passed: the one for starting, or the one for sending the
        // replay.
        refusal = Error(410, ticket->state == TicketState::Issued ? "the ticket expired before its game started"
                                                                  : "the ticket expired before its replay came");
        return std::nullopt;
    }
    return ticket;
}

HttpResponse VerifiedBoard::Start(const std::string& id, UnixMs now) {
    HttpResponse refusal;
    std::optional<Ticket> ticket = UsableTicket(id, now, refusal);
    if (!ticket) return refusal;
    // A daily ticket cannot be started once its day is over, even if its own time to start has not
    // run out.
    if (daily_ && daily_->DayIsOver(id, now)) return Error(410, "the ticket's day is over");
    // The state read above may be out of date by now, so the store's conditional update decides;
    // when it changes nothing, the request ends in the 409 below.
    if (ticket->state == TicketState::Issued && store_.StartIfIssued(id, now)) return NoContent();
    // Started meanwhile, perhaps by another instance sharing the board.
    const bool started = ticket->state == TicketState::Issued || ticket->state == TicketState::Started;
    return Error(409, started ? "the ticket's game has started already" : "the ticket has been used");
}

// Takes a replay for a started ticket. A bad name, time or empty body is answered before the
// ticket is looked up, so such a mistake does not use the ticket up. A replay that fails the cheap
// checks does end it, with 422; one that passes is queued for the workers.
HttpResponse VerifiedBoard::Submit(const HttpRequest& request, const std::string& id, UnixMs now) {
    const std::string name = QueryValue(request.target, "name");
    if (!IsStorableName(name)) return Error(400, "the name must be 1 to 64 bytes of text");
    const std::optional<int> claimed = ParseMilliseconds(QueryValue(request.target, "time"));
    if (!claimed) return Error(400, "the time must be whole milliseconds");
    if (request.body.empty()) return Error(400, "the request carries no replay");
    HttpResponse refusal;
    std::optional<Ticket> ticket = UsableTicket(id, now, refusal);
    if (!ticket) return refusal;
    if (ticket->state != TicketState::Started) {
        return Error(409, ticket->state == TicketState::Issued ? "the ticket's game was never started"
                                                               : "the ticket has been used");
    }
    // Filled in before the checks, since CheapRefusal compares the frame time with arrivedMs.
    Ticket submitted = *ticket;
    submitted.state = TicketState::Queued;
    submitted.arrivedMs = now;
    submitted.name = name;
    submitted.claimedMs = *claimed;
    if (const std::string why = RefusalBeforeQueue(submitted, request.body); !why.empty()) {
        Ticket ended = *ticket;
        ended.state = TicketState::Refused;
        ended.arrivedMs = now;
        ended.name = name;
        ended.claimedMs = *claimed;
        ended.reason = why;
        // Goes through only while the ticket is still started, so a second request cannot end it
        // again. The refusal is written, counted and logged after that step has succeeded.
        if (!store_.SubmitIfStarted(ended, {})) return Error(409, "the ticket has been used");
        store_.Update(ended);
        metrics_.CountRefused(why);
        LogLine("ticket " + Shown(id) + " refused before it was queued: " + why);
        return Error(422, why);
    }
    // One conditional update: of two requests (or two instances) on this ticket exactly one is queued,
    // under its own name.
    const Enqueued enqueued =
        store_.Enqueue(submitted, request.body, {options_.queueCapacity, options_.waitingPerAddress});
    // Admission is looked at before `queued`: a lack of room passes and gets 429 with a time to
    // retry, while a ticket that is no longer started gets 409.
    if (enqueued.admission == Admission::AddressFull) {
        metrics_.CountQueueRefusal(VerifiedMetrics::QueueRefusal::AddressWaiting);
        return Busy("replays from this address are waiting to be verified already", kQueueFullRetrySeconds);
    }
    if (enqueued.admission == Admission::QueueFull) {
        metrics_.CountQueueRefusal(VerifiedMetrics::QueueRefusal::QueueFull);
        return Busy("the verification queue is full", kQueueFullRetrySeconds);
    }
    if (!enqueued.queued) return Error(409, "the ticket has been used");
    if (enqueued.evicted)
        LogLine("ticket " + Shown(*enqueued.evicted) + " gave its place in the full queue to another address");
    // Lets a worker begin now instead of at its next poll.
    pool_->Wake();
    return Json(202, {{"status", "queued"}});
}

HttpResponse VerifiedBoard::Status(const std::string& id, UnixMs now) {
    HttpResponse refusal;
    std::optional<Ticket> ticket = UsableTicket(id, now, refusal);
    if (!ticket) return refusal;
    nlohmann::json body = {{"status", StateName(ticket->state)}};
    if (ticket->state == TicketState::Refused) body["reason"] = ticket->reason;
    if (ticket->state == TicketState::Accepted) {
        // An accepted entry stands on one board alone, the day's or the all-time one, so its place
        // must be asked of the store that holds it.
        const bool ofDay = daily_ && daily_->Store().DayOfTicket(id);
        const int place = ofDay ? daily_->Store().PlaceOf(ticket->entry) : store_.PlaceOf(ticket->entry);
        body["entry"] = ticket->entry;
        // 0 says that the entry was accepted but stands below the places the board shows.
        body["rank"] = place <= kVerifiedTopEntries ? place : 0;
    }
    return Json(200, body);
}

HttpResponse VerifiedBoard::Top() {
    nlohmann::json entries = nlohmann::json::array();
    for (const VerifiedEntry& entry : store_.Top(kVerifiedTopEntries)) {
        entries.push_back(
            {{"id", entry.id}, {"name", entry.name}, {"timeMs", entry.timeMs}, {"date", IsoDate(entry.addedMs)}});
    }
    HttpResponse response = Json(200, {{"entries", std::move(entries)}});
    response.SetHeader("Cache-Control", "no-cache");
    return response;
}

HttpResponse VerifiedBoard::EntryReplay(const std::string& id) {
    // The all-time store is asked first, then the daily one; an id of the wrong form reaches
    // neither.
    std::optional<std::string> replay = IsEntryId(id) ? store_.EntryReplay(id) : std::nullopt;
    if (!replay && daily_ && IsEntryId(id)) replay = daily_->Store().EntryReplay(id);
    if (!replay) return Error(404, "no such entry");
    HttpResponse response;
    response.status = 200;
    // Shared caches may serve a replay for a day without asking again.
    response.SetHeader("Cache-Control", "public, max-age=86400");
    response.SetBody(std::move(*replay), "application/octet-stream");
    return response;
}

// Decodes on the desk thread, so a hopeless replay is refused in the answer to its upload and
// takes no place in the queue. This is where the known build is compared; Verify later passes an
// empty one.
std::string VerifiedBoard::RefusalBeforeQueue(const Ticket& submitted, const std::string& replay) const {
    std::string error;
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(replay.data()), replay.size());
    const std::optional<rg::replay::Replay> game = rg::replay::Decode(bytes, error);
    if (!game) return "the replay cannot be read: " + error;
    return CheapRefusal(submitted, *game, options_.build, options_.tolerance);
}

// Handles at most one submission; true says that one was taken, false that the queue gave none or
// the store failed. The id stays in held_ from before Decide until after it, so that RenewLeases
// keeps its lease alive however long the game plays.
bool VerifiedBoard::VerifyNext() {
    std::optional<VerifyClaim> claim;
    try {
        claim = store_.ClaimNext(holder_, options_.lease.count());
    } catch (const std::exception& e) {
        LogLine(std::string("cannot take a submission from the queue: ") + e.what(), LogLevel::Warning);
        return false;
    }
    if (!claim) return false;
    {
        std::lock_guard lock(heldMutex_);
        held_.insert(claim->ticket.id);
    }
    Decide(*claim);
    std::lock_guard lock(heldMutex_);
    held_.erase(claim->ticket.id);
    return true;
}

// Works on a copy of the ids, so that slow store calls do not hold up workers entering or leaving
// held_. One failed renewal is logged and the rest are still tried.
void VerifiedBoard::RenewLeases() {
    std::vector<std::string> ids;
    {
        std::lock_guard lock(heldMutex_);
        ids.assign(held_.begin(), held_.end());
    }
    for (const std::string& id : ids) {
        try {
            if (store_.RenewLease(id, holder_, options_.lease.count())) continue;
            std::lock_guard lock(heldMutex_);
            // A ticket decided since the copy was made has no lease to renew either, and that is
            // no reason to warn.
            if (held_.contains(id))  // Not decided here meanwhile.
                LogLine("ticket " + Shown(id) + " was taken by another worker: its lease ran out", LogLevel::Warning);
        } catch (const std::exception& e) {
            LogLine("cannot renew the lease of ticket " + Shown(id) + ": " + e.what(), LogLevel::Warning);
        }
    }
}

// Every change made here is conditional on this instance's lease: a submission whose lease ran out
// and was taken by another is decided by the other.
void VerifiedBoard::Decide(const VerifyClaim& claim) {
    using Kind = VerificationOutcome::Kind;
    const std::string& id = claim.ticket.id;
    try {
        VerificationOutcome outcome;
        // The count includes this claim: with 3 attempts allowed, the fourth claim is refused
        // unplayed, saying that 3 ended without a verdict.
        if (claim.attempts > options_.attempts) {
            // Its earlier runs ended with their instance (a replay that brings its verifier down).
            outcome.kind = Kind::Refused;
            outcome.reason = "cannot verify: " + std::to_string(claim.attempts - 1) +
                             " attempts ended without a verdict, the last with its instance";
        } else {
            // Later attempts are left out, as their wait would include the earlier runs and the
            // retry delay.
            if (claim.attempts <= 1)  // The wait for its first verification.
                metrics_.ObserveQueueWait(std::chrono::milliseconds(options_.now() - claim.ticket.arrivedMs));
            const auto began = std::chrono::steady_clock::now();
            outcome = Verify(claim.ticket, claim.replay, verifier_, options_.tickets, options_.tolerance);
            // An interrupted run was cut short, so its length would distort the figures.
            if (outcome.kind != Kind::Interrupted)
                metrics_.ObserveVerification(std::chrono::steady_clock::now() - began);
        }
        if (outcome.kind == Kind::Interrupted) {
            // Goes back without delay, for this or another instance to take; nothing is counted
            // against the replay.
            store_.Release(id, holder_, 0, false);
            return;
        }
        if (outcome.kind == Kind::Failed) {
            metrics_.CountFailed();
            // With 3 attempts allowed, failures of the first and second put the submission back to
            // wait for retryAfter; the third goes on as a refusal.
            if (claim.attempts < options_.attempts) {
                store_.Release(id, holder_, options_.retryAfter.count(), true);
                LogLine("ticket " + Shown(id) + " not verified yet (" + outcome.reason + "); tried again in " +
                        std::to_string(options_.retryAfter.count() / 1000) + " s");
                return;
            }
            outcome.kind = Kind::Refused;  // Given up on: the reason says the verifier could not decide.
        }
        if (outcome.kind == Kind::Refused) {
            // False when the lease is no longer held here; the instance that holds it counts and
            // logs the result.
            if (!store_.Refuse(id, holder_, outcome.reason)) return;
            metrics_.CountRefused(outcome.reason);
            LogLine("ticket " + Shown(id) + " refused: " + outcome.reason);
            return;
        }
        Ticket ticket = claim.ticket;
        // The entry is dated by the replay's arrival, so a long wait in the queue does not move it
        // to a later day.
        VerifiedEntry entry{{}, ticket.name, outcome.rankMs, ticket.arrivedMs};
        ticket.state = TicketState::Accepted;
        VerifiedStore::Acceptance made = VerifiedStore::Acceptance::IdTaken;
        const std::optional<std::string> day = daily_ ? daily_->Store().DayOfTicket(id) : std::nullopt;
        // Starts at IdTaken so that the first pass runs, then draws a new entry id until one is
        // free. The ticket carries the same id, which Status uses to find the place.
        while (made == VerifiedStore::Acceptance::IdTaken) {
            entry.id = MakeEntryId();
            ticket.entry = entry.id;
            made = day ? daily_->Store().Accept(holder_, ticket, entry, *day) : store_.Accept(holder_, ticket, entry);
        }
        // Another worker decided it first, so it is not counted twice.
        if (made == VerifiedStore::Acceptance::AlreadyDecided) return;
        metrics_.CountAccepted();
        LogLine("ticket " + Shown(id) + " accepted: " + std::to_string(entry.timeMs) + " ms");
    } catch (const std::exception& e) {
        // Its lease runs out and it is taken again, here or by another instance.
        LogLine("ticket " + Shown(id) + " left undecided: " + e.what(), LogLevel::Warning);
    }
}

// Gives what can be had when storage fails: if the second query throws, counts are still rendered
// and `waiting` stays empty.
std::string VerifiedBoard::MetricsText() const {
    std::optional<VerifiedCounts> counts;
    std::optional<size_t> waiting;  // Of every instance; none when the database cannot say.
    try {
        const UnixMs now = options_.now();
        // The two cutoffs are the oldest moments of issue and of start that are still within their
        // deadlines.
        counts = store_.Count(now - options_.tickets.startWithin.count(), now - options_.tickets.submitWithin.count());
        waiting = store_.WaitingSubmissions().size();
    } catch (const std::exception& e) {
        LogLine(std::string("cannot count the board for the metrics: ") + e.what(), LogLevel::Warning);
    }
    size_t verifying = 0;
    {
        // Counts the submissions in hand on this instance, while `waiting` covers all of them.
        std::lock_guard lock(heldMutex_);
        verifying = held_.size();
    }
    return metrics_.Render(counts, waiting, verifying);
}

}  // namespace lbserver
