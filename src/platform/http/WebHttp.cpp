// Web requests through the browser's fetch (emscripten_fetch). The browser runs them between
// frames and calls back on the main thread; the callbacks only queue what came back, and Poll
// finishes the requests in the order their replies arrived, so a request completes during a
// poll exactly as with the curl backend.
#ifdef __EMSCRIPTEN__
#include <emscripten/fetch.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/http/Http.h"

namespace rg {
namespace {

struct Reply {
    std::shared_ptr<HttpRequest> request;
    long status = 0;
    std::string body;
    bool ok = false;
};

// Outlives the backend while fetches are in flight: their callbacks land here.
struct Inbox {
    bool open = true;
    int inFlight = 0;
    std::deque<Reply> replies;
};

struct Transfer {
    std::shared_ptr<Inbox> inbox;
    std::shared_ptr<HttpRequest> request;
    HttpCall call;                     // the body and header texts live while the fetch runs
    std::vector<const char*> headers;  // name, value, ..., null
};

void Finished(emscripten_fetch_t* fetch) {
    std::unique_ptr<Transfer> transfer(static_cast<Transfer*>(fetch->userData));
    Inbox& inbox = *transfer->inbox;
    --inbox.inFlight;
    if (inbox.open) {
        Reply reply{transfer->request, static_cast<long>(fetch->status), {}, false};
        // Status 0 is no reply at all; any other status is a reply, as curl sees it.
        const auto bytes = static_cast<size_t>(fetch->numBytes);
        if (fetch->status != 0 && bytes <= transfer->call.maxReplyBytes) {
            reply.ok = true;
            if (fetch->data) reply.body.assign(fetch->data, bytes);
        }
        inbox.replies.push_back(std::move(reply));
    }
    emscripten_fetch_close(fetch);
}

class FetchHttp final : public Http {
public:
    ~FetchHttp() override {
        inbox_->open = false;
        for (Reply& reply : inbox_->replies) HttpRequestWriter::Fail(*reply.request);
        inbox_->replies.clear();
    }

    std::shared_ptr<HttpRequest> Get(const std::string& url) override {
        HttpCall call;
        call.url = url;
        return Send(call);
    }

    std::shared_ptr<HttpRequest> Send(const HttpCall& call) override {
        auto request = std::make_shared<HttpRequest>(call.url);
        sentUrls_.push_back(call.url);
        if (call.method.empty() || call.method.size() >= sizeof(emscripten_fetch_attr_t{}.requestMethod)) {
            HttpRequestWriter::Fail(*request);
            return request;
        }
        auto* transfer = new Transfer{inbox_, request, call, {}};
        emscripten_fetch_attr_t attr;
        emscripten_fetch_attr_init(&attr);
        std::strcpy(attr.requestMethod, transfer->call.method.c_str());
        attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
        attr.onsuccess = Finished;
        attr.onerror = Finished;
        if (!transfer->call.body.empty() || transfer->call.method != "GET") {
            attr.requestData = transfer->call.body.data();
            attr.requestDataSize = transfer->call.body.size();
        }
        if (!transfer->call.contentType.empty()) {
            transfer->headers = {"Content-Type", transfer->call.contentType.c_str(), nullptr};
            attr.requestHeaders = transfer->headers.data();
        }
        attr.userData = transfer;
        ++inbox_->inFlight;
        if (!emscripten_fetch(&attr, transfer->call.url.c_str())) {
            delete static_cast<Transfer*>(attr.userData);
            --inbox_->inFlight;
            HttpRequestWriter::Fail(*request);
        }
        return request;
    }

    void Poll() override {
        while (!inbox_->replies.empty()) {
            Reply reply = std::move(inbox_->replies.front());
            inbox_->replies.pop_front();
            if (reply.ok) HttpRequestWriter::Complete(*reply.request, reply.status, std::move(reply.body));
            else HttpRequestWriter::Fail(*reply.request, reply.status);
        }
    }

    bool Busy() const override { return inbox_->inFlight > 0 || !inbox_->replies.empty(); }

    // A page cannot wait: replies only arrive between frames. This finishes what has arrived.
    bool WaitIdle(double) override {
        Poll();
        return !Busy();
    }

    const std::vector<std::string>& SentUrls() const override { return sentUrls_; }

private:
    std::shared_ptr<Inbox> inbox_ = std::make_shared<Inbox>();
    std::vector<std::string> sentUrls_;
};

}  // namespace

// The browser checks certificates itself: the options' CA file has no use here.
std::unique_ptr<Http> MakeSystemHttp(const HttpOptions&) { return std::make_unique<FetchHttp>(); }

}  // namespace rg
#endif
