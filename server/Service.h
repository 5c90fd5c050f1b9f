#pragma once
// The HTTP face of the board:
//   GET /lb/<read code>/pipe                        -> the list
//   GET /lb/<write code>/add-pipe/<name>/<score>    -> adds, then the updated list
//   GET /healthz                                    -> "ok" while the board can be read
//   GET /metrics                                    -> counters in the Prometheus text format
//   GET /top[?name=NAME]                            -> the board as an HTML page
//   GET /rollguard-settings.toml                    -> the game's [leaderboard] settings for this origin
//   GET /<file>                                     -> the web root's files, when one is given
// An add identical to the same client's previous one within the repeat window gets the refusal
// row; fetches are always served. Every other refusal is an HTTP error status with an empty body.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "BoardStore.h"
#include "Codes.h"
#include "Metrics.h"
#include "StaticFiles.h"
#include "TrustedProxies.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace lbserver {

class Board;

inline constexpr std::string_view kSameRequestText = "ERROR SAME REQUEST WITHIN A SECOND";
inline constexpr size_t kMaxTargetBytes = 2048;
inline constexpr size_t kMaxNameBytes = 64;
inline constexpr std::string_view kPageSettingsPath = "/rollguard-settings.toml";

// What the service serves besides the board's API.
struct WebOptions {
    std::shared_ptr<const StaticFiles> files;  // Null: no web root, no page settings.
    std::vector<std::string> allowedOrigins;   // Origins that get CORS headers.
    bool secure = false;                       // Whether this service speaks TLS itself.
};

// %XX sequences decoded; "+" and malformed escapes are kept as they are.
std::string PercentDecode(std::string_view text);

// The request target fit for a log line: every code-shaped segment (wherever it stands, percent-
// escaped or not) shown as <read>, <write> or <code>, non-printable bytes as "?", long targets cut.
std::string RedactTarget(std::string_view target, const Codes& codes);

class Service {
public:
    using Clock = std::function<SteadyTime()>;
    static SteadyTime SteadyNow() { return std::chrono::steady_clock::now(); }

    // `now` drives the repeat window and the add limit; `proxies` may name the client.
    Service(BoardStore& store, Board& board, RequestLimits& limits, TrustedProxies proxies = {}, Clock now = SteadyNow,
            WebOptions web = {})
        : store(store),
          board(board),
          limits(limits),
          proxies(std::move(proxies)),
          now(std::move(now)),
          web(std::move(web)) {}

    // Routes every request through this service and logs each answer to stderr.
    void Install(httplib::Server& server);

    void Handle(const httplib::Request& request, httplib::Response& response);

private:
    std::string ClientOf(const httplib::Request& request) const;
    void Health(httplib::Response& response);
    void ServeMetrics(httplib::Response& response);
    void ServeTop(const httplib::Request& request, httplib::Response& response);
    void ServePageSettings(const httplib::Request& request, httplib::Response& response);
    void ServeFile(const httplib::Request& request, std::string_view path, httplib::Response& response);
    void AddCorsHeaders(const httplib::Request& request, httplib::Response& response) const;
    void Log(const httplib::Request& request, const httplib::Response& response);

    BoardStore& store;
    Board& board;
    RequestLimits& limits;
    const TrustedProxies proxies;
    const Clock now;
    const WebOptions web;
    Metrics metrics;
};

}  // namespace lbserver
