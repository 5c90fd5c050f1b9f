/*
 * Finishes requests for the backends, numbering successes and failures from one counter in the
 * current engine context.
 */
#include "platform/http/Http.h"

#include "platform/core/EngineContext.h"

namespace rg {
namespace {
uint64_t& Completions() { return EngineContext::Current().httpCompletions; }
}  // namespace

void HttpRequestWriter::Complete(HttpRequest& request, long status, std::string body) {
    request.completionOrder = ++Completions();
    request.status = status;
    request.body = std::move(body);
    request.failed = false;
    request.done = true;
}

void HttpRequestWriter::Fail(HttpRequest& request, long status) {
    request.completionOrder = ++Completions();
    request.status = status;
    // Drops any partial reply, so a failed request has no body.
    request.body.clear();
    request.failed = true;
    request.done = true;
}

// The request comes back already done and failed, with status 0, so callers can treat it like any
// other failure.
std::shared_ptr<HttpRequest> Http::Send(const HttpCall& call) {
    auto request = std::make_shared<HttpRequest>(call.url);
    HttpRequestWriter::Fail(*request);
    return request;
}

}  // namespace rg
