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
    response.SetBody(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), kJsonType);
    return response;
}

HttpResponse Error(int status, const std::string& reason) { return Json(status, {{"error", reason}}); }

HttpResponse Busy(const std::string& reason, int retryAfterSeconds) {
    HttpResponse response = Error(429, reason);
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
    if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
    return std::string(host) + ":" + std::to_string(::getpid()) + ":" + MakeTicketId().substr(0, 8);
}

}  // namespace

VerifiedBoard::VerifiedBoard(VerifiedStore& store, VerifiedOptions options)
    : store(store), options(std::move(options)), verifier(this->options.verifier), holder(HolderName()) {
    if (this->options.openDaily)
        daily = std::make_unique<DailyBoard>(this->options.openDaily(), this->options.drawSeed);
    deskThread = std::thread([this] { ServeDesk(); });
    pool = std::make_unique<VerifyPool>(
        this->options.workers, this->options.poll, std::max(this->options.lease / 3, std::chrono::milliseconds(1)),
        [this] { return VerifyNext(); }, [this] { RenewLeases(); });
}

VerifiedBoard::~VerifiedBoard() { Stop(); }

void VerifiedBoard::Stop() {
    verifier.Stop();
    if (pool) pool->Stop();
    {
        std::lock_guard lock(deskMutex);
        deskStopping = true;
    }
    deskWake.notify_all();
    if (deskThread.joinable()) deskThread.join();
}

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

size_t VerifiedBoard::BodyLimit(std::string_view method, std::string_view path) const {
    const bool isSubmit = method == "POST" && std::string_view(RouteOf(path)) == "verified_submit";
    return isSubmit ? options.maxReplayBytes : kDefaultBodyLimit;
}

HttpResponse VerifiedBoard::TooLarge() const {
    return Error(413, "the replay is larger than " + std::to_string(options.maxReplayBytes) + " bytes");
}

void VerifiedBoard::Handle(const HttpRequest& request, std::string_view path, const std::string& client,
                           HttpReply reply) {
    const UnixMs now = options.now();
    if (IsRead(request.method) && path == "info") {
        return reply(Json(200, {{"version", 1}, {"maxReplayBytes", options.maxReplayBytes}}));
    }
    const bool posted = Post([this, request, path = std::string(path), client, now, reply] {
        HttpResponse response;
        try {
            response = Answer(request, path, client, now);
        } catch (const std::exception& e) {
            LogLine(std::string("storage failed: ") + e.what(), LogLevel::Error);
            response = Error(500, "the verified board cannot be read or written now");
        }
        reply(std::move(response));
    });
    if (!posted) reply(Error(503, "the service is stopping"));
}

bool VerifiedBoard::Post(std::function<void()> task) {
    {
        std::lock_guard lock(deskMutex);
        if (deskStopping) return false;
        desk.push_back(std::move(task));
    }
    deskWake.notify_one();
    return true;
}

void VerifiedBoard::ServeDesk() {
    std::unique_lock lock(deskMutex);
    for (;;) {
        deskWake.wait(lock, [this] { return deskStopping || !desk.empty(); });
        if (desk.empty()) return;  // Stopping, and everything asked before it is answered.
        std::function<void()> task = std::move(desk.front());
        desk.pop_front();
        lock.unlock();
        task();
        lock.lock();
    }
}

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
        if (board == "daily" && daily) return Issue(client, now, true);
        if (!board.empty() && board != "all") return Error(404, "no such board");
        return Issue(client, now);
    }
    if (route == "verified_daily" || route == "verified_daily_archive" || route == "verified_rank" ||
        route == "verified_week" || route == "verified_month") {
        if (!daily) return Error(404, "no such route of the verified board");
        if (route == "verified_rank") return daily->Rank(request, now);
        if (route == "verified_week" || route == "verified_month") {
            const PeriodKind kind = route == "verified_week" ? PeriodKind::Week : PeriodKind::Month;
            return daily->PeriodBoard(kind, parts.size() == 2 ? parts[1] : std::string_view(), now);
        }
        return daily->Day(route == "verified_daily" ? std::string_view() : parts[1], now);
    }
    if (route == "verified_top") return Top();
    if (route == "verified_replay") return EntryReplay(std::string(parts[1]));
    const std::string id(parts[1]);
    if (route == "verified_start") return Start(id, now);
    if (route == "verified_submit") return Submit(request, id, now);
    return Status(id, now);
}

bool VerifiedBoard::TakeIssueToken(const std::string& client, UnixMs now, int& retryAfter) {
    const double perMs = options.tickets.issuesPerHour / 3600000.0;
    const double burst = std::max(1.0, options.tickets.issueBurst);
    if (buckets.size() >= kMaxRememberedClients) {
        std::erase_if(buckets, [&](const auto& item) {
            return item.second.tokens + perMs * static_cast<double>(now - item.second.at) >= burst;
        });
        if (buckets.size() >= kMaxRememberedClients) buckets.clear();  // Bounded memory before strictness.
    }
    auto [found, fresh] = buckets.try_emplace(client, Bucket{burst, now});
    Bucket& bucket = found->second;
    bucket.tokens = std::min(burst, bucket.tokens + perMs * static_cast<double>(std::max<UnixMs>(0, now - bucket.at)));
    bucket.at = now;
    if (bucket.tokens >= 1) {
        bucket.tokens -= 1;
        return true;
    }
    retryAfter = perMs > 0 ? static_cast<int>(std::ceil((1 - bucket.tokens) / perMs / 1000)) : 3600;
    return false;
}

HttpResponse VerifiedBoard::Issue(const std::string& client, UnixMs now, bool forToday) {
    const TicketRules& rules = options.tickets;
    int retryAfter = 0;
    if (!TakeIssueToken(client, now, retryAfter)) return Busy("too many tickets from this address", retryAfter);
    // Players behind one router share an address: the one who waited longest without starting a
    // game gives up a ticket, rather than everyone being locked out.
    const UnixMs fresh = now - rules.startWithin.count();
    while (store.CountUnstarted(client, fresh) >= rules.maxUnstartedPerClient) {
        if (!store.RetireOldestUnstarted(client, fresh)) break;
    }
    Ticket ticket;
    ticket.seed = forToday ? daily->SeedOfToday(now) : options.drawSeed();
    ticket.client = client;
    ticket.issuedMs = now;
    do {
        ticket.id = MakeTicketId();
        // Marked first: a ticket with the day's seed is never taken for one of the all-time board.
        if (forToday) daily->Store().MarkDaily(ticket.id, DayOf(now));
    } while (!store.Insert(ticket));
    if (++issued % kPruneEvery == 0) store.Prune(now - std::chrono::milliseconds(rules.keepFor).count());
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

std::optional<Ticket> VerifiedBoard::UsableTicket(const std::string& id, UnixMs now, HttpResponse& refusal) {
    std::optional<Ticket> ticket = IsTicketId(id) ? store.Find(id) : std::nullopt;
    if (!ticket) {
        refusal = Error(404, "no such ticket");
        return std::nullopt;
    }
    if (HasExpired(*ticket, now, options.tickets)) {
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
    if (daily && daily->DayIsOver(id, now)) return Error(410, "the ticket's day is over");
    if (ticket->state == TicketState::Issued && store.StartIfIssued(id, now)) return NoContent();
    // Started meanwhile, perhaps by another instance sharing the board.
    const bool started = ticket->state == TicketState::Issued || ticket->state == TicketState::Started;
    return Error(409, started ? "the ticket's game has started already" : "the ticket has been used");
}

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
        if (!store.SubmitIfStarted(ended, {})) return Error(409, "the ticket has been used");
        store.Update(ended);
        metrics.CountRefused(why);
        LogLine("ticket " + Shown(id) + " refused before it was queued: " + why);
        return Error(422, why);
    }
    // One conditional update: of two requests (or two instances) on this ticket exactly one is queued,
    // under its own name.
    const Enqueued enqueued =
        store.Enqueue(submitted, request.body, {options.queueCapacity, options.waitingPerAddress});
    if (enqueued.admission == Admission::AddressFull) {
        metrics.CountQueueRefusal(VerifiedMetrics::QueueRefusal::AddressWaiting);
        return Busy("replays from this address are waiting to be verified already", kQueueFullRetrySeconds);
    }
    if (enqueued.admission == Admission::QueueFull) {
        metrics.CountQueueRefusal(VerifiedMetrics::QueueRefusal::QueueFull);
        return Busy("the verification queue is full", kQueueFullRetrySeconds);
    }
    if (!enqueued.queued) return Error(409, "the ticket has been used");
    if (enqueued.evicted)
        LogLine("ticket " + Shown(*enqueued.evicted) + " gave its place in the full queue to another address");
    pool->Wake();
    return Json(202, {{"status", "queued"}});
}

HttpResponse VerifiedBoard::Status(const std::string& id, UnixMs now) {
    HttpResponse refusal;
    std::optional<Ticket> ticket = UsableTicket(id, now, refusal);
    if (!ticket) return refusal;
    nlohmann::json body = {{"status", StateName(ticket->state)}};
    if (ticket->state == TicketState::Refused) body["reason"] = ticket->reason;
    if (ticket->state == TicketState::Accepted) {
        const bool ofDay = daily && daily->Store().DayOfTicket(id);
        const int place = ofDay ? daily->Store().PlaceOf(ticket->entry) : store.PlaceOf(ticket->entry);
        body["entry"] = ticket->entry;
        body["rank"] = place <= kVerifiedTopEntries ? place : 0;
    }
    return Json(200, body);
}

HttpResponse VerifiedBoard::Top() {
    nlohmann::json entries = nlohmann::json::array();
    for (const VerifiedEntry& entry : store.Top(kVerifiedTopEntries)) {
        entries.push_back(
            {{"id", entry.id}, {"name", entry.name}, {"timeMs", entry.timeMs}, {"date", IsoDate(entry.addedMs)}});
    }
    HttpResponse response = Json(200, {{"entries", std::move(entries)}});
    response.SetHeader("Cache-Control", "no-cache");
    return response;
}

HttpResponse VerifiedBoard::EntryReplay(const std::string& id) {
    std::optional<std::string> replay = IsEntryId(id) ? store.EntryReplay(id) : std::nullopt;
    if (!replay && daily && IsEntryId(id)) replay = daily->Store().EntryReplay(id);
    if (!replay) return Error(404, "no such entry");
    HttpResponse response;
    response.status = 200;
    response.SetHeader("Cache-Control", "public, max-age=86400");
    response.SetBody(std::move(*replay), "application/octet-stream");
    return response;
}

std::string VerifiedBoard::RefusalBeforeQueue(const Ticket& submitted, const std::string& replay) const {
    std::string error;
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(replay.data()), replay.size());
    const std::optional<rg::replay::Replay> game = rg::replay::Decode(bytes, error);
    if (!game) return "the replay cannot be read: " + error;
    return CheapRefusal(submitted, *game, options.build, options.tolerance);
}

bool VerifiedBoard::VerifyNext() {
    std::optional<VerifyClaim> claim;
    try {
        claim = store.ClaimNext(holder, options.lease.count());
    } catch (const std::exception& e) {
        LogLine(std::string("cannot take a submission from the queue: ") + e.what(), LogLevel::Warning);
        return false;
    }
    if (!claim) return false;
    {
        std::lock_guard lock(heldMutex);
        held.insert(claim->ticket.id);
    }
    Decide(*claim);
    std::lock_guard lock(heldMutex);
    held.erase(claim->ticket.id);
    return true;
}

void VerifiedBoard::RenewLeases() {
    std::vector<std::string> ids;
    {
        std::lock_guard lock(heldMutex);
        ids.assign(held.begin(), held.end());
    }
    for (const std::string& id : ids) {
        try {
            if (store.RenewLease(id, holder, options.lease.count())) continue;
            std::lock_guard lock(heldMutex);
            if (held.contains(id))  // Not decided here meanwhile.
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
        if (claim.attempts > options.attempts) {
            // Its earlier runs ended with their instance (a replay that brings its verifier down).
            outcome.kind = Kind::Refused;
            outcome.reason = "cannot verify: " + std::to_string(claim.attempts - 1) +
                             " attempts ended without a verdict, the last with its instance";
        } else {
            if (claim.attempts <= 1)  // The wait for its first verification.
                metrics.ObserveQueueWait(std::chrono::milliseconds(options.now() - claim.ticket.arrivedMs));
            const auto began = std::chrono::steady_clock::now();
            outcome = Verify(claim.ticket, claim.replay, verifier, options.tickets, options.tolerance);
            if (outcome.kind != Kind::Interrupted)
                metrics.ObserveVerification(std::chrono::steady_clock::now() - began);
        }
        if (outcome.kind == Kind::Interrupted) {
            store.Release(id, holder, 0, false);
            return;
        }
        if (outcome.kind == Kind::Failed) {
            metrics.CountFailed();
            if (claim.attempts < options.attempts) {
                store.Release(id, holder, options.retryAfter.count(), true);
                LogLine("ticket " + Shown(id) + " not verified yet (" + outcome.reason + "); tried again in " +
                        std::to_string(options.retryAfter.count() / 1000) + " s");
                return;
            }
            outcome.kind = Kind::Refused;  // Given up on: the reason says the verifier could not decide.
        }
        if (outcome.kind == Kind::Refused) {
            if (!store.Refuse(id, holder, outcome.reason)) return;
            metrics.CountRefused(outcome.reason);
            LogLine("ticket " + Shown(id) + " refused: " + outcome.reason);
            return;
        }
        Ticket ticket = claim.ticket;
        VerifiedEntry entry{{}, ticket.name, outcome.rankMs, ticket.arrivedMs};
        ticket.state = TicketState::Accepted;
        VerifiedStore::Acceptance made = VerifiedStore::Acceptance::IdTaken;
        const std::optional<std::string> day = daily ? daily->Store().DayOfTicket(id) : std::nullopt;
        while (made == VerifiedStore::Acceptance::IdTaken) {
            entry.id = MakeEntryId();
            ticket.entry = entry.id;
            made = day ? daily->Store().Accept(holder, ticket, entry, *day) : store.Accept(holder, ticket, entry);
        }
        if (made == VerifiedStore::Acceptance::AlreadyDecided) return;
        metrics.CountAccepted();
        LogLine("ticket " + Shown(id) + " accepted: " + std::to_string(entry.timeMs) + " ms");
    } catch (const std::exception& e) {
        // Its lease runs out and it is taken again, here or by another instance.
        LogLine("ticket " + Shown(id) + " left undecided: " + e.what(), LogLevel::Warning);
    }
}

std::string VerifiedBoard::MetricsText() const {
    std::optional<VerifiedCounts> counts;
    std::optional<size_t> waiting;  // Of every instance; none when the database cannot say.
    try {
        const UnixMs now = options.now();
        counts = store.Count(now - options.tickets.startWithin.count(), now - options.tickets.submitWithin.count());
        waiting = store.WaitingSubmissions().size();
    } catch (const std::exception& e) {
        LogLine(std::string("cannot count the board for the metrics: ") + e.what(), LogLevel::Warning);
    }
    size_t verifying = 0;
    {
        std::lock_guard lock(heldMutex);
        verifying = held.size();
    }
    return metrics.Render(counts, waiting, verifying);
}

}  // namespace lbserver
