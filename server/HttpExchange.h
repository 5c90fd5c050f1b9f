#pragma once
// What the service sees of HTTP, whatever carries it: a request as it arrived and the answer to
// send, given back through a callback that may run on another thread once the answer is ready.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lbserver {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method;  // "GET", "HEAD", ...
    std::string target;  // As sent: path and query, still percent-escaped.
    HttpHeaders headers;
    std::string peer;  // The address of the connection's other end, "127.0.0.1" or "::1".
    std::string body;  // As received, at most the handler's BodyLimit for the request.

    // The first header of that name (any case); "" when there is none.
    std::string Header(std::string_view name) const;
};

struct HttpResponse {
    int status = 200;
    HttpHeaders headers;
    std::shared_ptr<const std::string> body;  // Null: no body.

    void SetHeader(std::string name, std::string value);
    void SetBody(std::string text, std::string contentType);
    // A body shared with others (the cached list), sent without a copy.
    void SetBody(std::shared_ptr<const std::string> text, std::string contentType);
};

using HttpReply = std::function<void(HttpResponse)>;

// Header names compare without regard to case.
bool SameHeaderName(std::string_view a, std::string_view b);

// %XX sequences decoded; "+" and malformed escapes are kept as they are.
std::string PercentDecode(std::string_view text);

// The value of the target's first query parameter of that name, decoded ("+" as a space); "" when absent.
std::string QueryValue(std::string_view target, std::string_view name);

// The segments between slashes, empty ones included: "a//b" is {"a", "", "b"}, "" is {""}.
std::vector<std::string_view> SplitPath(std::string_view path);

// The body a request may carry unless its handler allows more.
inline constexpr size_t kDefaultBodyLimit = 4096;

class HttpHandler {
public:
    virtual ~HttpHandler() = default;
    // Answers by calling `reply` exactly once, at once or later from any thread.
    virtual void Handle(const HttpRequest& request, HttpReply reply) = 0;

    // The most body bytes the request with this head (no body yet) may send.
    virtual size_t BodyLimit(const HttpRequest&) const { return kDefaultBodyLimit; }
    // The answer to a head that announces a body over BodyLimit; the body is never read.
    virtual HttpResponse TooLarge(const HttpRequest&) {
        HttpResponse response;
        response.status = 413;
        return response;
    }
};

}  // namespace lbserver
