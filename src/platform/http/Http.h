#pragma once
// Web requests polled once per frame on the main thread. Nothing here blocks the frame: requests
// run inside the backend and are seen as done by the Poll that finishes them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rg {

struct HttpOptions {
    std::string caFile;         // Extra CA certificate accepted besides the system ones; "" for none.
    long connectTimeoutMs = 0;  // 0 keeps the backend's default.
};

// Largest reply body kept by default; a longer reply counts as no reply.
inline constexpr size_t kHttpMaxBodyBytes = size_t{1} << 20;

// A request of any method, with an optional body (sent as it is, bytes included).
struct HttpCall {
    std::string method = "GET";
    std::string url;
    std::string body;
    std::string contentType;                   // "" sends no Content-Type
    size_t maxReplyBytes = kHttpMaxBodyBytes;  // a longer reply counts as no reply
};

// One request, shared between the backend and whoever waits on it.
class HttpRequest {
public:
    explicit HttpRequest(std::string url) : url_(std::move(url)) {}

    bool Done() const { return done_; }
    long Status() const { return status_; }            // HTTP status; 0 when no reply came.
    const std::string& Body() const { return body_; }  // Empty when Failed.
    bool Failed() const { return failed_; }            // Transport failure or a reply over the size cap.
    const std::string& Url() const { return url_; }
    // 1, 2, 3, ... in the order requests finished, over the whole process; 0 while running.
    std::uint64_t CompletionOrder() const { return completionOrder_; }

private:
    friend struct HttpRequestWriter;
    std::string url_;
    std::string body_;
    long status_ = 0;
    bool done_ = false;
    bool failed_ = false;
    std::uint64_t completionOrder_ = 0;
};

// How a backend (or a test double) finishes a request.
struct HttpRequestWriter {
    static void Complete(HttpRequest& request, long status, std::string body);
    static void Fail(HttpRequest& request, long status = 0);
};

class Http {
public:
    virtual ~Http() = default;
    virtual std::shared_ptr<HttpRequest> Get(const std::string& url) = 0;
    // Any method with a body. A backend that offers only Get (a test double) fails every call.
    virtual std::shared_ptr<HttpRequest> Send(const HttpCall& call);
    virtual void Poll() = 0;                                       // Once per frame; never blocks.
    virtual bool Busy() const = 0;                                 // Any request in flight.
    virtual bool WaitIdle(double seconds) = 0;                     // Polls up to seconds until idle; true if idle.
    virtual const std::vector<std::string>& SentUrls() const = 0;  // Every URL sent, in order.
};

std::unique_ptr<Http> MakeCurlHttp(const HttpOptions& options);
// The backend of this build: libcurl on the desktop, the browser's fetch in the browser build.
std::unique_ptr<Http> MakeSystemHttp(const HttpOptions& options);

}  // namespace rg
