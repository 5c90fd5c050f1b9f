#pragma once
// The HTTP face of the board:
//   GET /lb/<read code>/pipe                        -> the list
//   GET /lb/<write code>/add-pipe/<name>/<score>    -> adds, then the updated list
//   GET /healthz                                    -> "ok" while the board can be read
//   GET /metrics                                    -> counters in the Prometheus text format
// An add identical to the same client's previous one within the repeat window gets the refusal
// row; fetches are always served. Every other refusal is an HTTP error status with an empty body.

#include <functional>
#include <string>
#include <string_view>

#include "BoardStore.h"
#include "Codes.h"
#include "Metrics.h"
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

// %XX sequences decoded; "+" and malformed escapes are kept as they are.
std::string PercentDecode(std::string_view text);

// The request target fit for a log line: every code-shaped segment (wherever it stands, percent-
// escaped or not) shown as <read>, <write> or <code>, non-printable bytes as "?", long targets cut.
std::string RedactTarget(std::string_view target, const Codes& codes);

class Service {
public:
    using Clock = std::function<SteadyTime()>;

    // `now` drives the repeat window and the add limit; `proxies` may name the client.
    Service(
        BoardStore& store, Board& board, RequestLimits& limits, TrustedProxies proxies = {},
        Clock now = [] { return std::chrono::steady_clock::now(); })
        : store(store), board(board), limits(limits), proxies(std::move(proxies)), now(std::move(now)) {}

    // Routes every request through this service and logs each answer to stderr.
    void Install(httplib::Server& server);

    void Handle(const httplib::Request& request, httplib::Response& response);

private:
    std::string ClientOf(const httplib::Request& request) const;
    void Health(httplib::Response& response);
    void ServeMetrics(httplib::Response& response);
    void Log(const httplib::Request& request, const httplib::Response& response);

    BoardStore& store;
    Board& board;
    RequestLimits& limits;
    const TrustedProxies proxies;
    const Clock now;
    Metrics metrics;
};

}  // namespace lbserver
