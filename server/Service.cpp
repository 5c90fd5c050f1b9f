/*
 * Answers the HTTP requests of the board: fetching the list, adding a score, the pages and files,
 * health and metrics, and it passes the verified board's paths on to that board. Handle asks Route
 * for an answer: true means the response is ready and goes to Finish at once, false means a
 * callback has taken it over and calls Finish later. Finish logs, then replies. Protocol paths
 * carry the board's codes, so a target is masked before it is written to the log.
 */
#include "Service.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "Board.h"
#include "ClientSettings.h"
#include "ServiceLog.h"
#include "TopPage.h"
#include "VerifiedBoard.h"

namespace lbserver {

namespace {

using StopWatch = std::chrono::steady_clock;

// Counted after masking and without the "..." that marks a cut.
constexpr size_t kMaxLoggedTarget = 200;
constexpr const char* kTextType = "text/plain; charset=utf-8";

// A score as the game sends it: decimal digits only, 0..INT32_MAX.
std::optional<int> ParseScore(std::string_view text) {
    // INT32_MAX has ten digits, and ten nines still fit the long long below, so the sum cannot
    // overflow. Leading zeros count as digits: "0000000005" is 5, while one more zero is refused.
    if (text.empty() || text.size() > 10) return std::nullopt;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    // Ten digits can still be too many: "2147483647" passes and "2147483648" does not.
    if (value > INT32_MAX) return std::nullopt;
    return static_cast<int>(value);
}

// A refusal: the status alone, so no client can read the body as rows.
void Refuse(HttpResponse& response, int status) {
    response.status = status;
    response.body.reset();
}

// Tells whether a piece of a target may show a code and has to be masked. It looks at the decoded
// text, so a code written with percent escapes is found as well.
bool IsCodeShaped(std::string_view segment, const Codes& codes) {
    constexpr size_t kShortestCodeLike = 16;
    const std::string decoded = PercentDecode(segment);
    const auto contains = [&](const std::string& code) {
        // An empty code would be found in every text and mask the whole target.
        return !code.empty() && decoded.find(code) != std::string::npos;
    };
    if (contains(codes.readCode) || contains(codes.writeCode)) return true;
    size_t run = 0;  // A long run of letters and digits may be a code mistyped or from elsewhere.
    for (char c : decoded) {
        // Any other character starts the count again, so "2024-01-31" reaches 4 at most, while
        // sixteen letters in a row are masked even if they are just a long name.
        run = std::isalnum(static_cast<unsigned char>(c)) ? run + 1 : 0;
        if (run >= kShortestCodeLike) return true;
    }
    return false;
}

// Says which code was used when the piece is exactly that code. A code with something around it,
// or a long run that matches neither, gets the general mask.
std::string_view MaskFor(std::string_view segment, const Codes& codes) {
    const std::string decoded = PercentDecode(segment);
    if (SameCode(decoded, codes.readCode)) return "<read>";
    if (SameCode(decoded, codes.writeCode)) return "<write>";
    return "<code>";
}

// A protocol target by its shape, or nothing for a target off the protocol. The code can be split
// over segments or escapes of any kind, so nothing of what the client sent is shown.
std::optional<std::string> ProtocolShape(std::string_view target) {
    constexpr std::string_view kPrefix = "/lb/";
    std::string_view path = target.substr(0, target.find('?'));
    if (const size_t scheme = path.find("://"); scheme != std::string_view::npos) {  // The absolute form.
        const size_t pathStart = path.find('/', scheme + 3);
        path = pathStart == std::string_view::npos ? std::string_view() : path.substr(pathStart);
    }
    const std::string decoded = PercentDecode(path);
    // The prefix counts wherever it stands and also in escaped form, so "/x/%6Cb/abc" is on the
    // protocol too and is not shown piece by piece.
    if (path.find(kPrefix) == std::string_view::npos && decoded.find(kPrefix) == std::string::npos) {
        return std::nullopt;
    }
    std::string shape = "/lb/<other>";
    // A known shape is named when the path plainly begins with the prefix:
    // "/lb/abc/add-pipe/Bob/120?x=1" becomes "/lb/<code>/add-pipe/<name>/<score>?<query>". The
    // rest stays "/lb/<other>".
    if (path.starts_with(kPrefix)) {
        const std::vector<std::string_view> parts = SplitPath(path.substr(kPrefix.size()));
        if (parts.size() == 2 && parts[1] == "pipe") shape = "/lb/<code>/pipe";
        if (parts.size() == 4 && parts[1] == "add-pipe") shape = "/lb/<code>/add-pipe/<name>/<score>";
    }
    if (target.find('?') != std::string_view::npos) shape += "?<query>";
    return shape;
}

}  // namespace

// Makes a target fit for the log. Protocol targets are reduced to their shape; others are split at
// the delimiters, which are kept, and pieces that look like a code are masked. "/top?name=Bob"
// comes out unchanged.
std::string RedactTarget(std::string_view target, const Codes& codes) {
    if (std::optional<std::string> shape = ProtocolShape(target)) return *shape;
    std::string shown;
    size_t start = 0;
    // Runs once more when start equals the size, for the empty piece after a closing delimiter;
    // then end is the size and start moves past it, which ends the loop.
    while (start <= target.size()) {
        size_t end = target.find_first_of("/?&=;", start);
        if (end == std::string_view::npos) end = target.size();
        const std::string_view segment = target.substr(start, end - start);
        if (IsCodeShaped(segment, codes)) {
            shown += MaskFor(segment, codes);
        } else {
            shown += segment;
        }
        if (end < target.size()) shown += target[end];
        start = end + 1;
    }
    // Cut after masking: the other way round, a code lying across the limit would be shortened,
    // might no longer be recognised and would show in part.
    if (shown.size() > kMaxLoggedTarget) shown = shown.substr(0, kMaxLoggedTarget) + "...";
    // Control bytes, line breaks among them, and bytes outside ASCII become '?', so one request
    // stays on one line of the log.
    for (char& c : shown) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b >= 0x7F) c = '?';
    }
    return shown;
}

std::string Service::ClientOf(const HttpRequest& request) const {
    return proxies_.ClientOf(request.peer, request.Header("X-Forwarded-For"));
}

// The clock starts here, so the logged time includes waiting for a callback. The response must be
// sent on one path alone: here when Route returns true, or by the callback that took it.
void Service::Handle(const HttpRequest& request, HttpReply reply) {
    Exchange exchange{StopWatch::now()};
    HttpResponse response;
    if (Route(request, exchange, response, reply)) Finish(request, exchange, std::move(response), reply);
}

// Picks the handler by path and fills `response`, or moves it into a callback and returns false.
// The refusals use the comma operator to set the status and return true in one statement.
bool Service::Route(const HttpRequest& request, Exchange& exchange, HttpResponse& response, const HttpReply& reply) {
    const std::string& target = request.target;
    if (target.size() > kMaxTargetBytes) return Refuse(response, 414), true;
    const std::string_view path = std::string_view(target).substr(0, target.find('?'));
    // Comes before the method check because the verified board also takes POST and OPTIONS, which
    // the check below answers with 405.
    if (path.starts_with(kVerifiedPrefix)) return RouteVerified(request, path, exchange, response, reply);
    if (request.method != "GET" && request.method != "HEAD") return Refuse(response, 405), true;

    AddCorsHeaders(request, response);
    if (path == "/top" && verified_) {
        exchange.route = "top";
        return ServeTopWithVerified(request, exchange, response, reply);
    }
    const struct {
        std::string_view path;
        const char* route;
        void (Service::*serve)(const HttpRequest&, HttpResponse&);
    } pages[] = {{"/healthz", "healthz", &Service::Health},
                 {"/metrics", "metrics", &Service::ServeMetrics},
                 {"/top", "top", &Service::ServeTop},
                 {web_.files ? kPageSettingsPath : std::string_view(), "settings", &Service::ServePageSettings}};
    for (const auto& page : pages) {
        // The settings row has an empty path when no files are served. Without this test the
        // target "?x", whose path is empty too, would match it.
        if (page.path.empty() || path != page.path) continue;
        exchange.route = page.route;
        (this->*page.serve)(request, response);
        return true;
    }
    constexpr std::string_view prefix = "/lb/";
    // Paths off the protocol are files when a web folder is served, and 404 otherwise.
    if (path.substr(0, prefix.size()) != prefix) {
        if (!web_.files) return Refuse(response, 404), true;
        exchange.route = "static";
        ServeFile(request, path, response);
        return true;
    }
    // "/lb/abc/add-pipe/Bob/120" gives the parts "abc", "add-pipe", "Bob" and "120": the code
    // first, then the command, the name and the score, still percent-encoded.
    const std::vector<std::string_view> parts = SplitPath(path.substr(prefix.size()));

    const bool isFetch = parts.size() == 2 && parts[1] == "pipe";
    const bool isAdd = parts.size() == 4 && parts[1] == "add-pipe";
    if (!isFetch && !isAdd) return Refuse(response, 404), true;
    exchange.route = isFetch ? "fetch" : "add";
    response.SetHeader("Cache-Control", "no-store");  // The list changes with every add.

    if (isAdd) {
        if (request.method != "GET") return Refuse(response, 405), true;  // A HEAD never changes the board.
        // The codes last read let an add on at once (the board's writer checks it again as it
        // commits); a code that differs from them is looked up in the store, which may hold new ones.
        if (!SameCode(parts[0], board_.LastCodes().writeCode) && !SameCode(parts[0], board_.CurrentCodes().writeCode)) {
            metrics_.CountRefusedAdd("code");
            return Refuse(response, 403), true;
        }
        return Add(request, exchange, response, reply, parts[0], parts[2], parts[3]);
    }
    // With no adds outstanding the list is answered on this thread, without the copies of request
    // and response that the callback below needs.
    if (std::optional<Board::View> view = board_.CurrentIfSettled()) {
        ServeList(parts[0], std::move(*view), response);
        return true;
    }
    // Served once the adds received before it are in the list, without holding this thread meanwhile.
    board_.Current([this, request, exchange, response = std::move(response), reply,
                    code = std::string(parts[0])](Board::View view) mutable {
        // The code was copied into a string for this callback because `parts` holds views that do
        // not outlast Route.
        ServeList(code, std::move(view), response);
        Finish(request, exchange, std::move(response), reply);
    });
    // The response has been moved into the callback; returning true here would send a second,
    // emptied answer.
    return false;
}

// Strips the prefix and lets the verified board answer through a callback. Without a verified
// board its paths are 404.
bool Service::RouteVerified(const HttpRequest& request, std::string_view path, Exchange& exchange,
                            HttpResponse& response, const HttpReply& reply) {
    if (!verified_) return Refuse(response, 404), true;
    path.remove_prefix(kVerifiedPrefix.size());
    exchange.route = VerifiedBoard::RouteOf(path);
    AddCorsHeaders(request, response);
    if (request.method == "OPTIONS") {  // A page of another allowed origin asks before it posts a replay.
        response.status = 204;
        response.SetHeader("Access-Control-Allow-Methods", "GET, POST");
        response.SetHeader("Access-Control-Allow-Headers", "Content-Type");
        response.SetHeader("Access-Control-Max-Age", "86400");
        return true;
    }
    verified_->Handle(request, path, ClientOf(request),
                      [this, request, exchange, cors = response.headers, reply](HttpResponse answer) {
                          // The verified board builds a response of its own, so the CORS headers
                          // set above are carried over; without them a page of another origin
                          // could not read the answer.
                          for (auto& [name, value] : cors) answer.SetHeader(name, value);
                          Finish(request, exchange, std::move(answer), reply);
                      });
    return false;
}

// Decides from the request's head alone how large a body may be. Paths outside the verified board,
// or all of them when there is none, get the default.
size_t Service::BodyLimit(const HttpRequest& head) const {
    const std::string_view target = head.target;
    const std::string_view path = target.substr(0, target.find('?'));
    if (!verified_ || !path.starts_with(kVerifiedPrefix)) return kDefaultBodyLimit;
    return verified_->BodyLimit(head.method, path.substr(kVerifiedPrefix.size()));
}

// Builds the 413 answer for a body over the limit. It is returned to the caller and does not pass
// through Finish, so a verified route is logged here; the clock starts here as well, and the
// logged time covers just this work. Other paths get the bare status without a log line.
HttpResponse Service::TooLarge(const HttpRequest& head) {
    HttpResponse response;
    response.status = 413;
    const std::string_view target = head.target;
    const std::string_view path = target.substr(0, target.find('?'));
    if (!verified_ || !path.starts_with(kVerifiedPrefix)) return response;
    response = verified_->TooLarge();
    AddCorsHeaders(head, response);
    Exchange exchange{StopWatch::now(), VerifiedBoard::RouteOf(path.substr(kVerifiedPrefix.size()))};
    Log(head, exchange, response);
    return response;
}

// Codes and list come from the same view, so the code is checked against the codes that belong to
// this list. A wrong code gives 403 even when there is no list; with the right one a missing list
// gives 500.
void Service::ServeList(std::string_view readCode, Board::View view, HttpResponse& response) {
    if (!SameCode(readCode, view.codes.readCode)) return Refuse(response, 403);
    if (!view.list) return Refuse(response, 500);
    response.status = 200;
    response.SetBody(std::move(view.list), kTextType);
}

// Checks name and score, then the limits, and leaves the commit to the board's writer. The write
// code was tested by Route, so a request with a wrong code does not get as far as using up the
// client's allowance.
bool Service::Add(const HttpRequest& request, const Exchange& exchange, HttpResponse& response, const HttpReply& reply,
                  std::string_view writeCode, std::string_view nameText, std::string_view scoreText) {
    std::string name = PercentDecode(nameText);
    // Tested after decoding, in the form in which it is stored, so an escape cannot bring in what
    // the check refuses.
    if (!IsStorableName(name)) {
        metrics_.CountRefusedAdd("name");
        return Refuse(response, 400), true;
    }
    const std::optional<int> score = ParseScore(scoreText);
    if (!score) {
        metrics_.CountRefusedAdd("score");
        return Refuse(response, 400), true;
    }

    const std::string client = ClientOf(request);
    // One reading of the clock serves both limits, so they judge the request at the same moment.
    const SteadyTime when = now_();
    // Asked before the token is taken, so a repeat costs the client none. It is answered with 200
    // and a fixed text instead of the list, and the board is not touched.
    if (limits_.IsRepeatedAdd(client, request.target, when)) {
        metrics_.CountRefusedAdd("repeat");
        response.status = 200;
        response.SetBody(std::string(kSameRequestText) + "\n", kTextType);
        return true;
    }
    if (!limits_.TakeAddToken(client, when)) {
        metrics_.CountRefusedAdd("rate");
        return Refuse(response, 429), true;
    }

    // Answered once committed, from the board's writer: no thread of the transport waits for the disk.
    board_.Add(std::string(writeCode), std::move(name), *score,
               [this, request, exchange, response = std::move(response), reply](Board::Added added) mutable {
                   // Tested before the list, so that a refused code is not reported as a storage
                   // failure when no list comes with it.
                   if (added.wrongCode) {
                       metrics_.CountRefusedAdd("code");
                       Refuse(response, 403);
                   } else if (!added.list) {
                       metrics_.CountRefusedAdd("storage");
                       Refuse(response, 500);
                   } else {
                       response.status = 200;
                       response.SetBody(std::move(added.list), kTextType);
                   }
                   Finish(request, exchange, std::move(response), reply);
               });
    return false;
}

void Service::Finish(const HttpRequest& request, const Exchange& exchange, HttpResponse response,
                     const HttpReply& reply) {
    // The log needs the status, so it comes before the move that gives the response away.
    Log(request, exchange, response);
    reply(std::move(response));
}

// Healthy means able to serve and to store: there must be a list, the board's writes must not be
// failing and the store must take writes. One failing condition gives 503.
void Service::Health(const HttpRequest&, HttpResponse& response) {
    if (!board_.Current().list || board_.WritesFailing() || !store_.TakesWrites()) return Refuse(response, 503);
    response.status = 200;
    response.SetBody("ok\n", kTextType);
}

void Service::ServeMetrics(const HttpRequest&, HttpResponse& response) {
    // Stays -1 when the store cannot be read, so the other figures still go out with status 200.
    std::int64_t rows = -1;
    try {
        rows = store_.RowCount();
    } catch (const std::exception&) {}
    response.status = 200;
    std::string text = metrics_.Render(rows);
    if (verified_) text += verified_->MetricsText();
    response.SetBody(std::move(text), "text/plain; version=0.0.4; charset=utf-8");
}

void Service::ServeTop(const HttpRequest& request, HttpResponse& response) {
    const Board::View view = board_.Current();
    if (!view.list) return Refuse(response, 500);
    // The search text is cut to the longest name length in bytes before it reaches the page.
    const std::string search = QueryValue(request.target, "name").substr(0, kMaxNameBytes);
    response.status = 200;
    response.SetHeader("Cache-Control", "no-cache");
    response.SetBody(RenderTopPage({*view.list, search, std::nullopt, web_.files != nullptr}),
                     "text/html; charset=utf-8");
}

// Asks the verified board for several lists and renders the page when the last one arrives. The
// shared Gathering lives as long as a callback still holds it, which is after this method has
// returned. The view taken at the start is used for the page, so adds made meanwhile do not show.
bool Service::ServeTopWithVerified(const HttpRequest& request, const Exchange& exchange, HttpResponse& response,
                                   const HttpReply& reply) {
    const Board::View view = board_.Current();
    if (!view.list) return Refuse(response, 500), true;
    // The verified boards as their own routes answer them, gathered on the board's thread.
    struct Gathering {
        std::mutex mutex;
        VerifiedAnswers answers;
        int waiting = 0;
        HttpResponse response;
    };
    auto gathering = std::make_shared<Gathering>();
    // Keeps the headers Route has already set on the response.
    gathering->response = std::move(response);
    const std::string day = QueryValue(request.target, "day").substr(0, 32);
    const std::optional<std::string> dayRoute = DailyRouteFor(day);
    gathering->answers.askedDay = day;
    std::vector<std::pair<std::string, RouteAnswer VerifiedAnswers::*>> routes = {
        {"week", &VerifiedAnswers::week}, {"month", &VerifiedAnswers::month}, {"top", &VerifiedAnswers::allTime}};
    if (dayRoute) routes.emplace_back(*dayRoute, &VerifiedAnswers::day);
    else gathering->answers.day = {400, R"json({"error":"that is not a day (YYYY-MM-DD)"})json"};
    // Set before the first request goes out. A callback that came while it was still 0 would take
    // it to -1 and render the page too early.
    gathering->waiting = static_cast<int>(routes.size());

    const std::string search = QueryValue(request.target, "name").substr(0, kMaxNameBytes);
    const std::string client = ClientOf(request);
    for (const auto& [route, routeSlot] : routes) {
        const auto slot = routeSlot;  // a plain variable: clang 14 cannot capture a structured binding
        HttpRequest asked;
        asked.method = "GET";
        asked.target = std::string(kVerifiedPrefix) + route;
        asked.peer = request.peer;
        verified_->Handle(
            asked, route, client, [this, gathering, view, request, exchange, reply, search, slot](HttpResponse answer) {
                {
                    std::lock_guard lock(gathering->mutex);
                    gathering->answers.*slot = {answer.status, answer.body ? *answer.body : ""};
                    // With four routes the first three answers bring it to 3, 2 and 1 and return;
                    // the fourth reaches 0 and goes on. No other callback is left then, so the
                    // page can be built outside the lock.
                    if (--gathering->waiting > 0) return;
                }
                HttpResponse& page = gathering->response;
                page.status = 200;
                page.SetHeader("Cache-Control", "no-cache");
                page.SetBody(RenderTopPage({*view.list, search, gathering->answers, web_.files != nullptr}),
                             "text/html; charset=utf-8");
                Finish(request, exchange, std::move(page), reply);
            });
    }
    return false;
}

// Gives the web page its settings, with the address taken from the configuration or, failing that,
// from the request's own Host header.
void Service::ServePageSettings(const HttpRequest& request, HttpResponse& response) {
    PublicUrl url;
    if (web_.publicUrl) {
        url = *web_.publicUrl;
    } else {
        const std::string host = request.Header("Host");
        // The host goes into the settings text, so just the characters of names, ports and
        // bracketed IPv6 addresses such as "[::1]:8080" are let through; quotes, spaces and line
        // breaks give 400.
        const bool hostIsPlain =
            !host.empty() && host.size() < 256 && std::all_of(host.begin(), host.end(), [](char c) {
                return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' || c == '[' ||
                       c == ']';
            });
        if (!hostIsPlain) return Refuse(response, 400);
        // Behind a proxy that ends TLS this service sees plain HTTP, so the forwarded scheme can
        // also make the address https.
        url = PublicUrl{web_.secure || request.Header("X-Forwarded-Proto") == "https", host};
    }
    std::string text = FormatPageSettings(SettingsFor(url, board_.Current().codes, verified_ ? kVerifiedPrefix : ""));
    // Its validator is its text: a page loaded again revalidates it in one short answer.
    const std::string etag = "\"" + std::to_string(std::hash<std::string>{}(text)) + "\"";
    response.SetHeader("Cache-Control", "no-cache");
    response.SetHeader("ETag", etag);
    response.SetHeader("Vary", "Host, X-Forwarded-Proto");
    if (EtagMatches(request.Header("If-None-Match"), etag)) {
        response.status = 304;
        return;
    }
    response.status = 200;
    response.SetBody(std::move(text), "application/toml; charset=utf-8");
}

// Serves a file of the web folder. The lookup gets the accepted encodings and the validators the
// browser sent, and decides both the variant and whether the browser's copy is still good.
void Service::ServeFile(const HttpRequest& request, std::string_view path, HttpResponse& response) {
    const std::string acceptEncoding = request.Header("Accept-Encoding");
    const std::string ifNoneMatch = request.Header("If-None-Match");
    const std::string ifModifiedSince = request.Header("If-Modified-Since");
    std::optional<StaticFile> file = web_.files->Find({path, acceptEncoding, ifNoneMatch, ifModifiedSince});
    if (!file) return Refuse(response, 404);
    response.status = file->notModified ? 304 : 200;
    response.SetHeader("Cache-Control", file->cacheControl);
    response.SetHeader("Vary", "Accept-Encoding");
    response.SetHeader("ETag", file->etag);
    response.SetHeader("Last-Modified", file->lastModified);
    // Keeps browsers to the declared content type instead of guessing one from the bytes.
    response.SetHeader("X-Content-Type-Options", "nosniff");
    // A 304 carries the validators but no body, and so no Content-Encoding either.
    if (file->notModified) return;
    if (!file->contentEncoding.empty()) response.SetHeader("Content-Encoding", file->contentEncoding);
    response.SetBody(std::move(file->body), file->contentType);
}

// With no origins configured nothing is added. An origin off the list gets no allow header, so its
// browser withholds the answer from the page, though the request itself is still handled.
void Service::AddCorsHeaders(const HttpRequest& request, HttpResponse& response) const {
    if (web_.allowedOrigins.empty()) return;
    response.SetHeader("Vary", "Origin");
    const std::string origin = request.Header("Origin");
    if (std::find(web_.allowedOrigins.begin(), web_.allowedOrigins.end(), origin) == web_.allowedOrigins.end()) return;
    response.SetHeader("Access-Control-Allow-Origin", origin);
}

// Counts the request in the metrics and writes its log line. An elapsed 0.01234 seconds shows as
// "12.34ms".
void Service::Log(const HttpRequest& request, const Exchange& exchange, const HttpResponse& response) {
    const double seconds = std::chrono::duration<double>(StopWatch::now() - exchange.start).count();
    char elapsed[32];
    std::snprintf(elapsed, sizeof elapsed, "%.2fms", seconds * 1000);
    metrics_.CountRequest(exchange.route, response.status, seconds);
    // Statuses from 500 up are logged as errors; a refusal such as 403 or 429 is the client's
    // affair and stays at Info. The masks use the codes last read, so logging does not have to ask
    // the store.
    WriteLog(response.status >= 500 ? LogLevel::Error : LogLevel::Info,
             ClientOf(request) + " " + request.method + " " + RedactTarget(request.target, board_.LastCodes()) + " " +
                 std::to_string(response.status) + " " + elapsed);
}

}  // namespace lbserver
