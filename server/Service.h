#pragma once
// The HTTP face of the board under /lb/:
//   GET /lb/<read code>/pipe                        -> the list
//   GET /lb/<write code>/add-pipe/<name>/<score>    -> adds, then the updated list
// A request identical to the same client's previous one within a second gets the refusal row.

#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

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

// The request target fit for a log line: the code segment shown as <read>, <write> or <code>,
// non-printable bytes as "?", long targets cut.
std::string RedactTarget(std::string_view target, const Codes& codes);

class Service {
public:
    Service(Board& board, Codes codes) : board(board), codes(std::move(codes)) {}

    // Routes every request through this service and logs each answer to stderr.
    void Install(httplib::Server& server);

    void Handle(const httplib::Request& request, httplib::Response& response);

private:
    struct LastRequest {
        std::string target;
        std::chrono::steady_clock::time_point when;
    };

    bool IsRepeat(const std::string& client, const std::string& target);
    void Log(const httplib::Request& request, const httplib::Response& response) const;

    Board& board;
    const Codes codes;
    std::mutex lastMutex;
    std::unordered_map<std::string, LastRequest> lastByClient;
};

}  // namespace lbserver
