/*
 * Moves a request into its finished state, for use by the backends, and supplies the failing
 * default for Send. Both endings draw from one counter in the engine context, so successes and
 * failures share a single completion order.
 */
#include "platform/http/Http.h"

#include "platform/core/EngineContext.h"

namespace rg {
namespace {
uint64_t& Completions() { return EngineContext::Current().httpCompletions; }
}  // namespace

void HttpRequestWriter::Complete(HttpRequest& request, long status, std::string body) {
    request.completionOrder_ = ++Completions();
    request.status_ = status;
    request.body_ = std::move(body);
    request.failed_ = false;
    request.done_ = true;
}

void HttpRequestWriter::Fail(HttpRequest& request, long status) {
    request.completionOrder_ = ++Completions();
    request.status_ = status;
    request.body_.clear();
    request.failed_ = true;
    request.done_ = true;
}

// The request comes back already done, with status 0.
std::shared_ptr<HttpRequest> Http::Send(const HttpCall& call) {
    auto request = std::make_shared<HttpRequest>(call.url);
    HttpRequestWriter::Fail(*request);
    return request;
}

}  // namespace rg
