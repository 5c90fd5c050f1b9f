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

class HttpHandler {
public:
    virtual ~HttpHandler() = default;
    // Answers by calling `reply` exactly once, at once or later from any thread.
    virtual void Handle(const HttpRequest& request, HttpReply reply) = 0;
};

}  // namespace lbserver
