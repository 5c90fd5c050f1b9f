#pragma once
// The HTTP face of the board:
//   GET /lb/<read code>/pipe                        -> the list
//   GET /lb/<write code>/add-pipe/<name>/<score>    -> adds, then the updated list
//   GET /healthz                                    -> "ok" while the board can be read
//   GET /metrics                                    -> counters in the Prometheus text format
//   GET /top[?name=NAME][&day=YYYY-MM-DD]           -> the boards as an HTML page
//   GET /rollguard-settings.toml                    -> the game's [leaderboard] settings for this origin
//   GET /<file>                                     -> the web root's files, when one is given
//   /verified/v1/...                                -> the verified board (VerifiedBoard), when offered
// An add identical to the same client's previous one within the repeat window gets the refusal
// row; fetches are always served. Every other refusal is an HTTP error status with an empty body.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Board.h"
#include "BoardStore.h"
#include "ClientSettings.h"
#include "Codes.h"
#include "HttpExchange.h"
#include "Metrics.h"
#include "Names.h"
#include "StaticFiles.h"
#include "TrustedProxies.h"

namespace lbserver {

class VerifiedBoard;

inline constexpr std::string_view kSameRequestText = "ERROR SAME REQUEST WITHIN A SECOND";
inline constexpr size_t kMaxTargetBytes = 2048;
inline constexpr std::string_view kPageSettingsPath = "/rollguard-settings.toml";

// What the service serves besides the board's API.
struct WebOptions {
    std::shared_ptr<const StaticFiles> files;  // Null: no web root, no page settings.
    std::vector<std::string> allowedOrigins;   // Origins that get CORS headers.
    bool secure = false;                       // Whether this service speaks TLS itself.
    std::optional<PublicUrl> publicUrl;        // Where players reach it; none: the request's Host.
};

// The request target fit for a log line. A target on the board's protocol (a path holding "/lb/",
// escaped or not) is shown by its shape alone, "/lb/<code>/add-pipe/<name>/<score>", whatever its
// segments hold. Elsewhere every code-shaped segment (percent-escaped or not) is shown as <read>,
// <write> or <code>, non-printable bytes as "?", and long targets are cut.
std::string RedactTarget(std::string_view target, const Codes& codes);

class Service final : public HttpHandler {
public:
    using Clock = std::function<SteadyTime()>;
    static SteadyTime SteadyNow() { return std::chrono::steady_clock::now(); }

    // `now` drives the repeat window and the add limit; `proxies` may name the client.
    Service(BoardStore& store, Board& board, RequestLimits& limits, TrustedProxies proxies = {}, Clock now = SteadyNow,
            WebOptions web = {})
        : store_(store),
          board_(board),
          limits_(limits),
          proxies_(std::move(proxies)),
          now_(std::move(now)),
          web_(std::move(web)) {}

    // Answers every request and logs each answer to stderr.
    void Handle(const HttpRequest& request, HttpReply reply) override;
    size_t BodyLimit(const HttpRequest& head) const override;
    HttpResponse TooLarge(const HttpRequest& head) override;

    // Serves the verified board's routes (404 without one); set before the first request.
    void OfferVerifiedBoard(VerifiedBoard* board) { verified_ = board; }

    // Where GET /metrics reads the connections the transport closed.
    void SetClosedConnections(Metrics::ClosedConnections source) { metrics_.SetClosedConnections(std::move(source)); }

private:
    // One request on its way through: when it came and the metrics' route label it is counted under.
    struct Exchange {
        std::chrono::steady_clock::time_point start;
        const char* route = "other";
    };

    std::string ClientOf(const HttpRequest& request) const;
    // Logs and counts the answer, then sends it.
    void Finish(const HttpRequest& request, const Exchange& exchange, HttpResponse response, const HttpReply& reply);
    // Fills `response` and returns true, or returns false when the answer comes later through `reply`.
    bool Route(const HttpRequest& request, Exchange& exchange, HttpResponse& response, const HttpReply& reply);
    bool Add(const HttpRequest& request, const Exchange& exchange, HttpResponse& response, const HttpReply& reply,
             std::string_view writeCode, std::string_view nameText, std::string_view scoreText);
    void ServeList(std::string_view readCode, Board::View view, HttpResponse& response);
    void Health(const HttpRequest& request, HttpResponse& response);
    void ServeMetrics(const HttpRequest& request, HttpResponse& response);
    void ServeTop(const HttpRequest& request, HttpResponse& response);
    // The page with the verified boards too: answered later, once each board's route has answered.
    bool ServeTopWithVerified(const HttpRequest& request, const Exchange& exchange, HttpResponse& response,
                              const HttpReply& reply);
    void ServePageSettings(const HttpRequest& request, HttpResponse& response);
    void ServeFile(const HttpRequest& request, std::string_view path, HttpResponse& response);
    bool RouteVerified(const HttpRequest& request, std::string_view path, Exchange& exchange, HttpResponse& response,
                       const HttpReply& reply);
    void AddCorsHeaders(const HttpRequest& request, HttpResponse& response) const;
    void Log(const HttpRequest& request, const Exchange& exchange, const HttpResponse& response);

    BoardStore& store_;
    Board& board_;
    RequestLimits& limits_;
    const TrustedProxies proxies_;
    const Clock now_;
    const WebOptions web_;
    VerifiedBoard* verified_ = nullptr;
    Metrics metrics_;
};

}  // namespace lbserver
