#pragma once
// The HTTP face of the board under /lb/:
//   GET /lb/<read code>/pipe                        -> the list
//   GET /lb/<write code>/add-pipe/<name>/<score>    -> adds, then the updated list
// An add identical to the same client's previous one within the repeat window gets the refusal
// row; fetches are always served. Every other refusal is an HTTP error status with an empty body.

#include <functional>
#include <string>
#include <string_view>

#include "BoardStore.h"
#include "Codes.h"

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

    // `now` drives the repeat window and the add limit.
    Service(
        Board& board, RequestLimits& limits, Clock now = [] { return std::chrono::steady_clock::now(); })
        : board(board), limits(limits), now(std::move(now)) {}

    // Routes every request through this service and logs each answer to stderr.
    void Install(httplib::Server& server);

    void Handle(const httplib::Request& request, httplib::Response& response);

private:
    void Log(const httplib::Request& request, const httplib::Response& response);

    Board& board;
    RequestLimits& limits;
    const Clock now;
};

}  // namespace lbserver
