/*
 * Talks to a score service that checks games by their replays: it gets a ticket with a seed, lets
 * OnSceneBuild start a game on that seed, sends the replay in Submit and polls for the verdict. It
 * also fetches the lists, the player's rank, the day's game and replays to watch. Requests do not
 * block: Send queues them with a member function as handler, and AfterFrame, called once a frame,
 * hands over the replies and sends what is due. Until OnInfo has set offered_, nothing but the
 * info probe goes out.
 */
#include "scores/VerifiedBoard.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/Facades.h"
#include "platform/http/Http.h"
#include "scores/LeaderboardProtocol.h"

namespace {

using nlohmann::json;

// The board of the run in progress, kept in its engine context.
struct ActiveSlot {
    // Not owned: the board clears this itself when it is destroyed while active.
    VerifiedBoard* board = nullptr;
};

VerifiedBoard*& ActiveBoard() { return rg::PerRun<ActiveSlot>().board; }

// Exclusive bound: a seed is accepted from 1 to 2^53 - 1, a range in which a double holds every
// integer exactly.
constexpr uint64_t kSeedLimit = uint64_t{1} << 53;
constexpr size_t kMaxTopEntries = 100;

// Wants the exact length and refuses capitals. A string that passes can go into a URL path
// unescaped; tickets are checked with 32 digits, entry ids with 16.
bool IsLowerHex(const std::string& s, size_t digits) {
    return s.size() == digits &&
           std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The reply's body as a JSON object; nothing for anything else.
std::optional<json> ObjectOf(const rg::HttpRequest& r) {
    // With exceptions turned off, malformed text gives a discarded value, which is not an object
    // and so ends in the same empty result.
    json body = json::parse(r.Body(), nullptr, false);
    if (!body.is_object()) return std::nullopt;
    return body;
}

// The status must match exactly: a 200 where 201 is expected counts as trouble.
bool Replied(const rg::HttpRequest& r, long status) { return !r.Failed() && r.Status() == status; }

// What went wrong with a reply, for the log: the service's own sentence when it gave one.
std::string Trouble(const rg::HttpRequest& r) {
    // Status 0 on a failed request means that no answer came. The text returned below may quote
    // the service, so callers pass it through Masked before logging it.
    if (r.Failed() && r.Status() == 0) return "no reply";
    std::string text = "status " + std::to_string(r.Status());
    if (const auto body = ObjectOf(r)) {
        const auto error = body->find("error");
        if (error != body->end() && error->is_string()) text += ": " + error->get<std::string>();
    }
    return text;
}

// Reads one member strictly: a missing key and a wrong type both give nothing, and no conversion
// is tried. For an integer field, 5 is taken but 5.0 and "5" are not.
template <class T>
std::optional<T> Field(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    if constexpr (std::is_same_v<T, std::string>) {
        if (!it->is_string()) return std::nullopt;
    } else {
        if (!it->is_number_integer()) return std::nullopt;
        // Without this test, get would turn -1 into 18446744073709551615, which would pass for a
        // huge unsigned value.
        if constexpr (std::is_unsigned_v<T>)
            if (!it->is_number_unsigned() && it->get<int64_t>() < 0) return std::nullopt;
    }
    return it->get<T>();
}

// The id, name and time are required, and one bad value drops the row. The date and rank are
// optional and fall back to an empty string and 0.
std::optional<VerifiedBoard::Entry> EntryOf(const json& e) {
    if (!e.is_object()) return std::nullopt;
    VerifiedBoard::Entry entry;
    const auto id = Field<std::string>(e, "id");
    const auto name = Field<std::string>(e, "name");
    const auto time = Field<int64_t>(e, "timeMs");
    const auto date = Field<std::string>(e, "date");
    // The time is read as 64 bits and checked against the range of int before it is narrowed
    // below.
    if (!id || !IsLowerHex(*id, 16) || !name || !time || *time < 0 || *time > INT32_MAX) return std::nullopt;
    entry.id = *id;
    entry.name = *name;
    entry.timeMs = static_cast<int>(*time);
    entry.date = date.value_or("");
    // A missing or negative rank becomes 0, and one beyond int stops at INT32_MAX.
    entry.rank = static_cast<int>(std::clamp<int64_t>(Field<int64_t>(e, "rank").value_or(0), 0, INT32_MAX));
    return entry;
}

// Seconds since the epoch: a kept ticket's end outlives the program, unlike the board's clock.
double WallSeconds() {
    using Clock = std::chrono::system_clock;
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

// The rows of a list reply's "entries"; nothing when it has none.
std::optional<std::vector<VerifiedBoard::Entry>> EntriesOf(const json& body, const char* key, size_t most) {
    // An empty array gives an empty list, which is a valid board; a missing or different value
    // gives nothing, which callers treat as a strange reply.
    const auto entries = body.find(key);
    if (entries == body.end() || !entries->is_array()) return std::nullopt;
    std::vector<VerifiedBoard::Entry> rows;
    for (const json& e : *entries) {
        // Counts the rows kept, not those read: with most at 100, a reply of 101 rows with one
        // malformed still yields 100.
        if (rows.size() == most) break;
        if (auto entry = EntryOf(e)) rows.push_back(std::move(*entry));
    }
    return rows;
}

// "YYYY-MM-DD", "YYYY-Www" or "YYYY-MM": only digits and dashes, so it goes into a query as it is.
bool IsPeriodName(const std::string& s) {
    // Tests characters and length, not the order of the parts. That is enough to keep & and = out
    // of the query; 10 is the length of the longest form.
    return !s.empty() && s.size() <= 10 &&
           std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || c == '-' || c == 'W'; });
}

const char* RouteOf(VerifiedBoard::View view) {
    switch (view) {
        case VerifiedBoard::View::Week: return "week";
        case VerifiedBoard::View::Month: return "month";
        case VerifiedBoard::View::Day: return "daily";
        default: return "top";
    }
}

// The key a list reply names its period with, and the rank query's for it.
const char* PeriodKeyOf(VerifiedBoard::View view) {
    // The day's list has the route "daily" but names its period "date", so route and key cannot
    // share one table. Null means the view has no period to ask a rank for.
    switch (view) {
        case VerifiedBoard::View::Week: return "week";
        case VerifiedBoard::View::Month: return "month";
        case VerifiedBoard::View::Day: return "date";
        default: return nullptr;
    }
}

// Any other status, such as "queued", leaves the polling running while polls are left.
bool IsFinal(const std::string& status) { return status == "accepted" || status == "refused"; }

}  // namespace

// Sends nothing yet; the first AfterFrame does. Paths are appended to url as they are, so it must
// end in a slash, as the result of DerivedUrl does. With realClock false, time advances only by
// the seconds given to AfterFrame.
VerifiedBoard::VerifiedBoard(std::string url, ReplaySource replay, bool realClock)
    : url_(std::move(url)), replay_(std::move(replay)), realClock_(realClock) {}

// Clears the slot only if it still points here, since another board may have been made active
// meanwhile. Pending handlers are run by FinishReplies alone, so none is called after this.
VerifiedBoard::~VerifiedBoard() {
    if (Active() == this) SetActive(nullptr);
}

// Swaps the last segment of the peer's address: "x/lb/" loses its final three characters and
// becomes "x/verified/v1/". An address that does not end in "/lb/" gives an empty string.
std::string VerifiedBoard::DerivedUrl(const std::string& peerBase) {
    static const std::string segment = "/lb/";
    if (peerBase.size() < segment.size() || peerBase.compare(peerBase.size() - segment.size(), segment.size(), segment))
        return {};
    return peerBase.substr(0, peerBase.size() - 3) + "verified/v1/";
}

// Call it before the first AfterFrame, so that a stored ticket is in hand before a new one is
// asked for. Without a file, tickets live no longer than this object.
void VerifiedBoard::KeepTicketIn(std::filesystem::path file) {
    ticketFile_ = std::move(file);
    TakeStoredTicket();
}

// Any problem with the file ends in a plain return that leaves ticket_ as it was, so a new ticket
// can be asked for as usual. The stored address must equal url_, because a ticket belongs to the
// service that issued it.
void VerifiedBoard::TakeStoredTicket() {
    std::ifstream in(ticketFile_, std::ios::binary);
    if (!in) return;
    std::ostringstream text;
    text << in.rdbuf();
    const json kept = json::parse(text.str(), nullptr, false);
    if (!kept.is_object()) return;
    const auto url = Field<std::string>(kept, "url");
    const auto id = Field<std::string>(kept, "ticket");
    const auto seed = Field<uint64_t>(kept, "seed");
    const auto until = kept.find("usableUntil");  // wall-clock seconds
    if (!url || *url != url_ || !id || !IsLowerHex(*id, 32) || !seed || *seed == 0 || *seed >= kSeedLimit ||
        until == kept.end() || !until->is_number())
        return;
    // Carries the end from the wall clock to the board's own: stored until 1000 and read at 400,
    // it has 600 seconds left and ends at Now() + 600. More time left than a ticket can have means
    // a wrong file or a clock set back, and the ticket is not taken.
    const double left = until->get<double>() - WallSeconds();
    if (left <= 0 || left > kTicketUseSeconds) return;
    // Remembered so that Masked can hide it in logs and in sent_.
    tickets_.push_back(*id);
    held_ = {*id, *seed, Now() + left};
    ticket_ = Ticket::Held;
    rg::Log::Info("verified board: the kept ticket is taken up again");
}

// Writes a temporary file and renames it over the real one, so a write cut short does not leave
// half a ticket under the real name. Failure is silent: the ticket still serves this run.
void VerifiedBoard::StoreTicket() {
    if (ticketFile_.empty()) return;
    const json kept = {{"url", url_},
                       {"ticket", held_.id},
                       {"seed", held_.seed},
                       {"usableUntil", WallSeconds() + (held_.usableUntil - Now())}};
    std::filesystem::path temporary = ticketFile_;
    temporary += ".tmp";
    std::error_code error;
    {
        // The inner scope closes the stream before the rename; some systems refuse to rename an
        // open file.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << kept.dump();
        if (!out.flush()) return;
    }
    std::filesystem::rename(temporary, ticketFile_, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return;
    }
    // Counts changes to the ticket file, its removal in DropTicket included.
    ++ticketWrites_;
}

// The ticket in hand is gone (used or too old): neither this run nor the next may play it.
void VerifiedBoard::DropTicket() {
    // Only the state changes here; held_ keeps its id and seed, which OnSceneBuild reads right
    // after dropping the ticket.
    ticket_ = Ticket::None;
    std::error_code error;
    if (!ticketFile_.empty() && std::filesystem::remove(ticketFile_, error)) ++ticketWrites_;
}

VerifiedBoard* VerifiedBoard::Active() { return ActiveBoard(); }
void VerifiedBoard::SetActive(VerifiedBoard* board) { ActiveBoard() = board; }

// Gives seconds from an arbitrary start, fit for differences within one run. The steady clock does
// not jump when the system time is changed; in the other mode time stands still between frames.
double VerifiedBoard::Now() const {
    if (!realClock_) return frameSeconds_;
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

// Replaces each ticket received so far. The search resumes at the replacement, which cannot match
// 32 hex digits, so the loop ends.
std::string VerifiedBoard::Masked(std::string text) const {
    for (const std::string& ticket : tickets_)
        for (size_t at = text.find(ticket); at != std::string::npos; at = text.find(ticket, at))
            text.replace(at, ticket.size(), "<ticket>");
    return text;
}

// Records the masked call in sent_ even when there is no http object; then it returns null and the
// handler never runs. A maxReply of 0 keeps the call's default limit.
std::shared_ptr<rg::HttpRequest> VerifiedBoard::Send(const std::string& method, const std::string& path, Handler done,
                                                     std::string body, size_t maxReply) {
    rg::Http* http = rg::Application::Get().http;
    sent_.push_back(method + " " + Masked(url_ + path));
    if (!http) return nullptr;
    rg::HttpCall call;
    call.method = method;
    call.url = url_ + path;
    if (method == "POST" && !body.empty()) call.contentType = "application/octet-stream";
    call.body = std::move(body);
    if (maxReply > 0) call.maxReplyBytes = maxReply;
    std::shared_ptr<rg::HttpRequest> request = http->Send(call);
    // The time of sending is kept because FinishReplies gives up on a request after kReplySeconds.
    pending_.push_back({request, done, Now()});
    return request;
}

// --- The run's hooks -----------------------------------------------------------------------------

std::optional<uint64_t> VerifiedBoard::OnSceneBuild(bool startsGame) {
    // Forgets the previous game first, whichever kind of scene comes next. The result is the seed
    // the new game must be played with, or nothing when the game is tied to no seed. sentTicket_
    // is left alone, so polling for the last game goes on.
    game_ = Game::Unverified;
    gameTicket_.clear();
    wasOver_ = false;
    const bool again = std::exchange(dailyGame_, false);  // a day's game restarted is the day's again
    if (!startsGame) {
        wantTicket_ = true;  // the menu shows
        if (daily_ == Daily::Playing) daily_ = Daily::None;
        return std::nullopt;
    }
    if (!offered_) return std::nullopt;
    // The day's game goes first and leaves an ordinary ticket in hand untouched for a later game.
    if (dailyNextGame_ || again) return StartDailyGame();
    if (ticket_ != Ticket::Held || Now() >= held_.usableUntil) {
        rg::Log::Info("verified board: this game is not verified (no ticket in hand)");
        if (ticket_ == Ticket::Held) DropTicket();
        wantTicket_ = true;
        return std::nullopt;
    }
    // Dropped, file included, before the game begins, so the same ticket cannot start a second
    // game even if the program ends midway.
    DropTicket();
    gameTicket_ = held_.id;
    game_ = Game::Starting;
    // The game does not wait for the answer: it runs as Starting, and Submit accepts that state
    // too.
    Send("POST", "tickets/" + gameTicket_ + "/start", &VerifiedBoard::OnStart);
    return held_.seed;
}

// The day's seed, on the day's ticket in hand when there is one (else unverified); the next day's
// ticket is asked for at once, so a restart plays the day's game verified too.
std::optional<uint64_t> VerifiedBoard::StartDailyGame() {
    dailyNextGame_ = false;
    daily_ = Daily::Playing;
    dailyGame_ = true;
    // The seed stays in dailyTicket_ after its ticket is used or has expired, so the game is still
    // the day's game, merely unverified.
    if (!DailyTicketUsable()) {
        rg::Log::Info("verified board: no ticket of the day in hand; this game of the day is not verified");
        return dailyTicket_.seed;
    }
    // Marks the ticket as used. The next one overwrites dailyTicket_ no sooner than a later
    // FinishReplies, so the seed returned below is still this game's.
    dailyHeld_ = false;
    gameTicket_ = dailyTicket_.id;
    game_ = Game::Starting;
    Send("POST", "tickets/" + gameTicket_ + "/start", &VerifiedBoard::OnStart);
    Send("POST", "tickets?board=daily", &VerifiedBoard::OnDailyTicket);
    return dailyTicket_.seed;
}

bool VerifiedBoard::DailyTicketUsable() const { return dailyHeld_ && Now() < dailyTicket_.usableUntil; }

// Time advances first, so that expiry and delays are measured at this frame. Replies are handled
// before the requests that depend on them: a ticket that has just arrived prevents another from
// being asked for.
void VerifiedBoard::AfterFrame(float unscaledSeconds, bool gameOver) {
    frameSeconds_ += unscaledSeconds > 0 ? unscaledSeconds : 0;
    if (!probed_) {
        probed_ = true;
        Send("GET", "info", &VerifiedBoard::OnInfo);
    }
    FinishReplies();
    // Acts on the frame where gameOver turns true; a game over screen that stays open asks once.
    if (gameOver && !wasOver_) wantTicket_ = true;  // after each game
    wasOver_ = gameOver;
    if (ticket_ == Ticket::Held && Now() >= held_.usableUntil) {
        DropTicket();  // too old to start a game with: replaced
        wantTicket_ = true;
    }
    AskTicketWhenDue();
    PollStatusWhenDue();
}

void VerifiedBoard::FinishReplies() {
    // Replies are handled after the walk: a handler may send new requests.
    const double now = Now();
    auto waiting = [now](const Pending& p) { return !p.request->Done() && now - p.sentAt < kReplySeconds; };
    // The stable partition keeps the order of sending, so handlers of replies that finish in the
    // same frame run in that order.
    auto done = std::stable_partition(pending_.begin(), pending_.end(), waiting);
    std::vector<Pending> finished(std::make_move_iterator(done), std::make_move_iterator(pending_.end()));
    pending_.erase(done, pending_.end());
    for (const Pending& p : finished) {
        if (p.request->Done()) {
            (this->*p.done)(*p.request);
            continue;
        }
        // A request that took too long gets a made-up failure with the same address, because OnTop
        // and OnRank compare addresses before they accept a reply. The real answer, if it still
        // comes, is ignored.
        rg::HttpRequest late(p.request->Url());
        rg::HttpRequestWriter::Fail(late);
        (this->*p.done)(late);
    }
}

void VerifiedBoard::AskTicketWhenDue() {
    if (ticket_ == Ticket::Held) wantTicket_ = false;  // one in hand (a kept one) is the one wanted
    if (!offered_ || !wantTicket_ || ticket_ != Ticket::None) return;
    // Cleared when asking, so a refused or failed request is not repeated on the next frame. The
    // next menu or game over sets it again.
    wantTicket_ = false;
    ticket_ = Ticket::Asking;
    Send("POST", "tickets", &VerifiedBoard::OnTicket);
}

// One poll at a time, and a failed one uses up a try as well. pollsLeft_ stays 0 until
// OnReplaySent, so nothing is polled before the service has taken the game.
void VerifiedBoard::PollStatusWhenDue() {
    if (sentTicket_.empty() || polling_ || pollsLeft_ <= 0 || Now() < nextPoll_) return;
    --pollsLeft_;
    polling_ = true;
    Send("GET", "tickets/" + sentTicket_, &VerifiedBoard::OnStatus);
}

// --- Replies ---------------------------------------------------------------------------------------

void VerifiedBoard::OnInfo(const rg::HttpRequest& r) {
    const auto body = Replied(r, 200) ? ObjectOf(r) : std::nullopt;
    const auto version = body ? Field<int64_t>(*body, "version") : std::nullopt;
    const auto maxBytes = body ? Field<uint64_t>(*body, "maxReplayBytes") : std::nullopt;
    if (!version || *version != 1 || !maxBytes || *maxBytes == 0) {
        rg::Log::Info("verified board: not offered here (" + (body ? "an unexpected reply" : Masked(Trouble(r))) + ")");
        // Set on failure too: PlayDaily then reports the day's game as not offered instead of
        // waiting for an answer that will not come.
        probeAnswered_ = true;
        if (playDailyWhenOffered_) daily_ = r.Failed() && r.Status() == 0 ? Daily::NoReply : Daily::NotOffered;
        playDailyWhenOffered_ = false;
        return;
    }
    probeAnswered_ = true;
    offered_ = true;
    maxReplayBytes_ = static_cast<size_t>(std::min<uint64_t>(*maxBytes, SIZE_MAX / 2));
    rg::Log::Info("verified board: offered at " + url_);
    // Carries out what ShowWhenOffered and PlayDaily could not do before the probe was answered.
    if (showWhenOffered_) Show(true);
    if (std::exchange(playDailyWhenOffered_, false)) PlayDaily();
}

void VerifiedBoard::OnTicket(const rg::HttpRequest& r) {
    // Leaves Asking before anything is checked, so any early return below allows a new request
    // later.
    ticket_ = Ticket::None;
    const auto body = Replied(r, 201) ? ObjectOf(r) : std::nullopt;
    if (!body) {
        rg::Log::Warning("verified board: no ticket (" + Masked(Trouble(r)) + ")");
        // An answer that is no ticket is a refusal; no answer at all is only trouble on the way.
        if (!r.Failed()) ticketRefused_ = r.Status() >= 400 && r.Status() < 500;
        return;
    }
    const auto id = Field<std::string>(*body, "ticket");
    const auto seed = Field<uint64_t>(*body, "seed");
    const auto expires = Field<int64_t>(*body, "expiresInSeconds");
    if (!id || !IsLowerHex(*id, 32) || !seed || *seed == 0 || *seed >= kSeedLimit || !expires || *expires <= 0) {
        rg::Log::Warning("verified board: the ticket reply is not one (ignored)");
        return;
    }
    tickets_.push_back(*id);
    // Stops using the ticket after five sixths of its life: with 600 seconds given it is used for
    // 500, or for kTicketUseSeconds if that is less.
    held_ = {*id, *seed, Now() + std::min(kTicketUseSeconds, static_cast<double>(*expires) * 5 / 6)};
    ticket_ = Ticket::Held;
    ticketRefused_ = false;
    StoreTicket();
}

void VerifiedBoard::OnStart(const rg::HttpRequest& r) {
    // The answer can also come after Submit has moved the game to Sending, which it must not undo.
    if (game_ != Game::Starting) return;  // the game was left meanwhile
    if (Replied(r, 204)) {
        game_ = Game::Started;
        return;
    }
    rg::Log::Warning("verified board: this game is not verified (start: " + Masked(Trouble(r)) + ")");
    game_ = Game::Unverified;
    gameTicket_.clear();
}

// Moves the game out of Starting or Started, so a second call for the same game does nothing. An
// empty replay source, an empty replay or one above the service's limit ends the game as
// Unverified.
void VerifiedBoard::Submit(const std::string& playerName, int timeMs) {
    if (game_ != Game::Started && game_ != Game::Starting) return;
    const std::optional<std::string> replay = replay_ ? replay_() : std::nullopt;
    if (!replay || replay->empty() || replay->size() > maxReplayBytes_) {
        rg::Log::Warning(
            std::string("verified board: this game is not sent (") +
            (replay && !replay->empty() ? "its replay is larger than the service takes" : "no replay of it is kept") +
            ")");
        game_ = Game::Unverified;
        return;
    }
    game_ = Game::Sending;
    const std::string name = lbproto::EscapeName(lbproto::Clean(playerName));
    Send("POST", "tickets/" + gameTicket_ + "/replay?name=" + name + "&time=" + std::to_string(timeMs),
         &VerifiedBoard::OnReplaySent, *replay);
    // Kept apart from gameTicket_, which the next OnSceneBuild clears while the verdict may still
    // be awaited.
    sentTicket_ = gameTicket_;
    status_.clear();
    reason_.clear();
    rank_ = 0;
    pollsLeft_ = 0;
}

void VerifiedBoard::OnReplaySent(const rg::HttpRequest& r) {
    const auto body = Replied(r, 202) ? ObjectOf(r) : std::nullopt;
    if (!body) {
        rg::Log::Warning("verified board: the game was not taken (" + Masked(Trouble(r)) + ")");
        // A new scene may have reset game_ since the replay was sent; its state is then left
        // alone.
        if (game_ == Game::Sending) game_ = Game::Unverified;
        sentTicket_.clear();
        return;
    }
    if (game_ == Game::Sending) game_ = Game::Sent;
    status_ = Field<std::string>(*body, "status").value_or("queued");
    pollsLeft_ = kStatusPolls;
    nextPoll_ = Now() + kStatusPollSeconds;
}

void VerifiedBoard::OnStatus(const rg::HttpRequest& r) {
    // Done before the reply is read, so a strange or failed answer delays the next poll without
    // stopping the polling.
    polling_ = false;
    nextPoll_ = Now() + kStatusPollSeconds;
    const auto body = Replied(r, 200) ? ObjectOf(r) : std::nullopt;
    const auto status = body ? Field<std::string>(*body, "status") : std::nullopt;
    if (!status) {
        rg::Log::Info("verified board: the game's status is not known (" +
                      (body ? "a strange reply" : Masked(Trouble(r))) + ")");
        return;
    }
    status_ = Masked(*status);
    reason_ = Masked(Field<std::string>(*body, "reason").value_or(""));  // shown in the dump: no ticket in it
    rank_ = static_cast<int>(std::clamp<int64_t>(Field<int64_t>(*body, "rank").value_or(0), 0, 1000000));
    if (!IsFinal(status_)) return;
    pollsLeft_ = 0;
    if (status_ == "accepted")
        rg::Log::Info("verified board: the game was accepted" +
                      (rank_ > 0 ? ", place " + std::to_string(rank_) : std::string()));
    else rg::Log::Info("verified board: the game was refused: " + reason_);
    // The verdict may change the list on screen, so it is fetched again.
    if (shown_) FetchTop();
}

// --- The Top 100 view ------------------------------------------------------------------------------

void VerifiedBoard::Show(bool verified) {
    // Asking for the verified list before the service is offered leaves it hidden; ShowWhenOffered
    // remembers the wish instead.
    shown_ = verified && offered_;
    if (shown_) FetchTop();
}

void VerifiedBoard::ShowWhenOffered() {
    if (offered_) Show(true);
    else showWhenOffered_ = true;
}

// Does nothing when the same view already has a list. Otherwise it clears list, rank and pending
// requests before fetching, because FetchTop sends nothing while topRequest_ is set.
void VerifiedBoard::ShowView(View view) {
    if (view == view_ && top_) return;
    view_ = view;
    top_.reset();
    topFailed_ = false;
    yourRank_.reset();
    rankRequest_ = nullptr;  // a rank still on its way belongs to the list left
    topRequest_ = nullptr;   // so does a list: its reply is not taken
    FetchTop();
}

void VerifiedBoard::SetPlayerName(const std::string& name) {
    // Compares the raw name, since the cleaned one may differ from what the caller passes each
    // time.
    if (name == givenName_) return;
    givenName_ = name;
    playerName_ = lbproto::Clean(name);
}

void VerifiedBoard::FetchTop() {
    if (!offered_ || topRequest_) return;
    topRequest_ = Send("GET", RouteOf(view_), &VerifiedBoard::OnTop);
}

void VerifiedBoard::OnTop(const rg::HttpRequest& r) {
    // Only the reply of the list asked for last counts (the same address: the same view).
    if (!topRequest_ || r.Url() != topRequest_->Url()) return;
    topRequest_ = nullptr;
    const auto body = Replied(r, 200) ? ObjectOf(r) : std::nullopt;
    auto rows = body ? EntriesOf(*body, "entries", kMaxTopEntries) : std::nullopt;
    if (!rows) {
        rg::Log::Warning(std::string("verified board: no list of ") + RouteOf(view_) + " (" +
                         (body ? "a strange reply" : Masked(Trouble(r))) + ")");
        // A failed refresh keeps the list already shown; only a view without one gets the empty
        // board and the failure mark.
        if (!top_) {
            top_.emplace();  // an empty board stands in for the list: the view stops waiting
            topFailed_ = true;
        }
        return;
    }
    topFailed_ = false;
    if (view_ == View::Day) {
        if (const auto date = Field<std::string>(*body, "date"); date && IsPeriodName(*date)) day_ = *date;
        // Copied before rows is moved into top_ below.
        dayRows_ = *rows;
    }
    top_ = std::move(rows);
    AskRankWhenMissing(*body);
}

// Asks for the rank only when the player has a name and no row of the list bears it. The period
// comes from the list's own reply, so list and rank speak of the same one: a week W adds
// "&week=W". It reads top_, so OnTop fills that first.
void VerifiedBoard::AskRankWhenMissing(const json& reply) {
    yourRank_.reset();
    if (playerName_.empty() || !top_) return;
    for (const Entry& e : *top_)
        if (e.name == playerName_) return;  // the list shows it
    std::string query = "rank?name=" + lbproto::EscapeName(playerName_);
    if (const char* key = PeriodKeyOf(view_)) {
        const auto period = Field<std::string>(reply, key);
        if (!period || !IsPeriodName(*period)) return;  // a period the rank cannot be asked for
        query += std::string("&") + (view_ == View::Day ? "date" : key) + "=" + *period;
    }
    rankRequest_ = Send("GET", query, &VerifiedBoard::OnRank);
}

void VerifiedBoard::OnRank(const rg::HttpRequest& r) {
    if (!rankRequest_ || r.Url() != rankRequest_->Url()) return;
    rankRequest_ = nullptr;
    const auto body = Replied(r, 200) ? ObjectOf(r) : std::nullopt;
    const auto rank = body ? Field<int64_t>(*body, "rank") : std::nullopt;
    auto rows = body ? EntriesOf(*body, "rows", 11) : std::nullopt;
    // A rank of 0 is accepted; a negative one or missing rows make the reply strange, and
    // yourRank_ stays empty.
    if (!rank || *rank < 0 || !rows) {
        rg::Log::Info("verified board: no rank (" + (body ? "a strange reply" : Masked(Trouble(r))) + ")");
        return;
    }
    yourRank_ = RankAnswer{static_cast<int>(std::min<int64_t>(*rank, INT32_MAX)), std::move(*rows)};
}

// --- The day's game --------------------------------------------------------------------------------

void VerifiedBoard::PlayDaily() {
    if (daily_ == Daily::Asking || daily_ == Daily::Ready) return;
    if (!offered_) {
        if (!probeAnswered_) playDailyWhenOffered_ = true;
        else daily_ = Daily::NotOffered;
        return;
    }
    if (DailyTicketUsable()) {  // the one asked for after the last game of the day
        daily_ = Daily::Ready;
        dailyStartDue_ = true;
        return;
    }
    daily_ = Daily::Asking;
    Send("POST", "tickets?board=daily", &VerifiedBoard::OnDailyTicket);
}

void VerifiedBoard::OnDailyTicket(const rg::HttpRequest& r) {
    // Asked for the menu's button (the player waits) or ahead of a restart (nobody waits).
    const bool asked = daily_ == Daily::Asking;
    // A failed request made ahead of a restart must not change daily_, which then describes the
    // game being played.
    auto refuse = [this, asked](Daily why) {
        if (asked) daily_ = why;
    };
    const auto body = Replied(r, 201) ? ObjectOf(r) : std::nullopt;
    if (!body) {
        rg::Log::Warning("verified board: no ticket for the day's game (" + Masked(Trouble(r)) + ")");
        refuse(r.Failed() && r.Status() == 0 ? Daily::NoReply : r.Status() == 404 ? Daily::NotOffered : Daily::Refused);
        return;
    }
    const auto id = Field<std::string>(*body, "ticket");
    const auto seed = Field<uint64_t>(*body, "seed");
    const auto expires = Field<int64_t>(*body, "expiresInSeconds");
    const auto board = Field<std::string>(*body, "board");
    const auto date = Field<std::string>(*body, "date");
    if (!board || *board != "daily" || !date || !IsPeriodName(*date)) {
        // A service without the day's board hands out an ordinary ticket instead.
        rg::Log::Info("verified board: the day's game is not offered here");
        refuse(Daily::NotOffered);
        return;
    }
    if (!id || !IsLowerHex(*id, 32) || !seed || *seed == 0 || *seed >= kSeedLimit || !expires || *expires <= 0) {
        rg::Log::Warning("verified board: the day's ticket reply is not one (ignored)");
        refuse(Daily::Refused);
        return;
    }
    tickets_.push_back(*id);
    dailyTicket_ = {*id, *seed, Now() + std::min(kTicketUseSeconds, static_cast<double>(*expires) * 5 / 6)};
    dailyHeld_ = true;
    day_ = *date;
    // A ticket fetched ahead just waits in dailyTicket_ for a restart or the next PlayDaily; it
    // must not start a game by itself.
    if (!asked) return;
    daily_ = Daily::Ready;
    dailyStartDue_ = true;
}

// Returns true once for each start that falls due. It also marks the next game as the day's, so
// the caller should build a game scene after a true result.
bool VerifiedBoard::TakeDailyStart() {
    if (!std::exchange(dailyStartDue_, false)) return false;
    dailyNextGame_ = true;
    return true;
}

void VerifiedBoard::Watch(const std::string& entryId) {
    // The id goes into the address unescaped, hence the check. One replay loads at a time, and
    // calls made meanwhile are ignored.
    if (!offered_ || !IsLowerHex(entryId, 16) || watching_ == Watching::Loading) return;
    watching_ = Watching::Loading;
    replayToWatch_.reset();
    watchedTimeMs_.reset();
    // The time is known only if the entry is in the list now loaded; otherwise watchedTimeMs_
    // stays empty.
    if (top_)
        for (const Entry& e : *top_)
            if (e.id == entryId) watchedTimeMs_ = e.timeMs;
    // Raises the reply limit to the service's replay size when that exceeds the usual one, so a
    // long replay is not cut off by the default.
    Send("GET", "entries/" + entryId + "/replay", &VerifiedBoard::OnWatchReplay, {},
         std::max(maxReplayBytes_, rg::kHttpMaxBodyBytes));
}

void VerifiedBoard::OnWatchReplay(const rg::HttpRequest& r) {
    if (!Replied(r, 200) || r.Body().empty()) {
        rg::Log::Warning("verified board: the replay cannot be watched (" + Masked(Trouble(r)) + ")");
        watching_ = Watching::Failed;
        return;
    }
    replayToWatch_ = r.Body();
    watching_ = Watching::Ready;
}

// Hands the replay over once: state and stored bytes are cleared, and a second call gives nothing.
std::optional<std::string> VerifiedBoard::TakeReplayToWatch() {
    if (watching_ != Watching::Ready) return std::nullopt;
    watching_ = Watching::None;
    return std::exchange(replayToWatch_, std::nullopt);
}
