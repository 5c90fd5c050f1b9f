/*
 * Runs web requests through libcurl's multi interface, driven by Poll. Send only records the URL
 * and queues the call; the next poll loads the library if needed, turns each queued call into an
 * easy handle and moves the transfers forward as far as they can go without waiting. WriteBody
 * gathers a reply into its Transfer, and Finish hands the result to the caller's HttpRequest and
 * frees the handle. A request ends through HttpRequestWriter on each path, including a failed
 * start and the destruction of the backend, so nobody is left waiting on Done().
 */
#include <algorithm>
#include <chrono>
#include <unordered_map>

#include "platform/Facades.h"
#include "platform/core/Assert.h"
#include "platform/http/CurlLibrary.h"
#include "platform/http/Http.h"

namespace rg {

namespace {

// State of one running transfer. Curl holds raw pointers into it (the body it sends, the header
// list, the write target), so it lives on the heap and must outlast its easy handle.
struct Transfer {
    std::shared_ptr<HttpRequest> request;
    HttpCall call;  // kept while curl reads the request body and headers
    curl_slist* headers = nullptr;
    std::string body;
    bool tooBig = false;
};

struct Queued {
    std::shared_ptr<HttpRequest> request;
    HttpCall call;
};

// Curl's write callback, called once per piece of the reply. The cap is inclusive: with a cap of
// 1048576 and 1048000 bytes held, a piece of 576 still fits and one of 577 aborts. Returning fewer
// bytes than were offered is how curl is told to stop.
size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (transfer->body.size() + bytes > transfer->call.maxReplyBytes) {
        transfer->tooBig = true;
        return 0;  // Aborts the transfer.
    }
    transfer->body.append(data, bytes);
    return bytes;
}

// Requests wait in a queue until the next poll, which loads libcurl the first time and starts
// them: a request made while the first frame is built does not load the library before that
// frame shows.
class CurlHttp final : public Http {
public:
    explicit CurlHttp(const HttpOptions& options) : options_(options) {}

    // Queued requests are failed first because they exist even when the library was never loaded.
    // Handles are then detached and cleaned up before the multi handle, the order libcurl asks
    // for.
    ~CurlHttp() override {
        for (auto& q : queued_) HttpRequestWriter::Fail(*q.request);
        if (!curl_) return;
        for (auto& [easy, transfer] : transfers_) {
            curl_->multi_remove_handle(multi_, easy);
            curl_->easy_cleanup(easy);
            if (transfer->headers) curl_->slist_free_all(transfer->headers);
            HttpRequestWriter::Fail(*transfer->request);
        }
        transfers_.clear();
        curl_->multi_cleanup(multi_);
    }

    std::shared_ptr<HttpRequest> Get(const std::string& url) override {
        HttpCall call;
        call.url = url;
        return Send(call);
    }

    std::shared_ptr<HttpRequest> Send(const HttpCall& call) override {
        auto request = std::make_shared<HttpRequest>(call.url);
        sentUrls_.push_back(call.url);
        queued_.push_back({request, call});
        return request;
    }

    // Once StartQueued returns, the queue is empty, its requests either started or failed. A
    // non-empty transfers_ therefore implies that curl_ and multi_ are set.
    void Poll() override {
        StartQueued();
        if (transfers_.empty()) return;
        int running = 0;
        curl_->multi_perform(multi_, &running);
        int queuedMessages = 0;
        while (CURLMsg* message = curl_->multi_info_read(multi_, &queuedMessages)) {
            if (message->msg != CURLMSG_DONE) continue;
            // Finish removes the handle, which invalidates the message, so both values are passed
            // by copy and the message is not touched afterwards.
            Finish(message->easy_handle, message->data.result);
        }
    }

    bool Busy() const override { return !queued_.empty() || !transfers_.empty(); }

    bool WaitIdle(double seconds) override {
        using Clock = std::chrono::steady_clock;
        // The upper limit keeps the conversion to clock ticks from overflowing when a caller
        // passes a huge number.
        const double wait = seconds > 0 ? std::min(seconds, 1e6) : 0.0;  // Also turns NaN into 0.
        const auto deadline =
            Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(wait));
        for (;;) {
            Poll();
            if (!Busy()) return true;
            // Rounds down to whole milliseconds, so less than 1 ms left counts as time over. With
            // zero seconds this still makes one full poll before giving up.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return false;
            // Sleeps until a socket has something to do, at most 50 ms at a time. Busy() was true
            // after a poll, so a transfer is running and curl_ is not null here.
            curl_->multi_poll(multi_, nullptr, 0, static_cast<int>(std::min<long>(left.count(), 50)), nullptr);
        }
    }

    const std::vector<std::string>& SentUrls() const override { return sentUrls_; }

private:
    // False, with every queued request failed, when libcurl cannot be loaded.
    bool Ready() {
        // Both pointers are set together at the end, so a non-null curl_ also vouches for multi_.
        // After a failure they stay null and the next poll with a queued request tries again, but
        // the warning is logged only once.
        if (curl_) return true;
        std::string error;
        const CurlLibrary* loaded = LoadCurlLibrary(error);
        CURLM* made = loaded ? loaded->multi_init() : nullptr;
        if (!made) {
            if (!warned_) Log::Warning("No web requests: " + (loaded ? std::string("libcurl failed") : error));
            warned_ = true;
            for (auto& q : queued_) HttpRequestWriter::Fail(*q.request);
            queued_.clear();
            return false;
        }
        curl_ = loaded;
        multi_ = made;
        return true;
    }

    void StartQueued() {
        if (queued_.empty() || !Ready()) return;
        // Start and Fail never add to queued_, so moving the elements out while iterating is
        // sound.
        for (auto& q : queued_) Start(std::move(q));
        queued_.clear();
    }

    // The method, the body and its type; false when curl cannot take them.
    bool SetMethod(CURL* easy, Transfer& transfer) {
        const HttpCall& call = transfer.call;
        if (call.method == "GET" && call.body.empty()) return curl_->easy_setopt(easy, CURLOPT_HTTPGET, 1L) == CURLE_OK;
        // The size is given explicitly because a body may contain zero bytes. Curl does not copy
        // POSTFIELDS, so the pointer must be into the Transfer's own call, not into a temporary.
        curl_->easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(call.body.size()));
        curl_->easy_setopt(easy, CURLOPT_POSTFIELDS, call.body.data());
        // POSTFIELDS switches the handle to POST; this puts the real verb back, for instance for a
        // PUT, or for a GET that carries a body.
        if (call.method != "POST") curl_->easy_setopt(easy, CURLOPT_CUSTOMREQUEST, call.method.c_str());
        // No "Expect: 100-continue" wait before a body; a Content-Type when the call names one.
        transfer.headers = curl_->slist_append(nullptr, "Expect:");
        if (transfer.headers && !call.contentType.empty())
            transfer.headers = curl_->slist_append(transfer.headers, ("Content-Type: " + call.contentType).c_str());
        if (!transfer.headers) return false;
        return curl_->easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headers) == CURLE_OK;
    }

    // Each early return cleans up what was made so far and fails the request; the Transfer enters
    // the map only once curl has accepted the handle.
    void Start(Queued queuedCall) {
        std::shared_ptr<HttpRequest> request = std::move(queuedCall.request);
        CURL* easy = curl_->easy_init();
        if (easy == nullptr) {
            HttpRequestWriter::Fail(*request);
            return;
        }
        auto transfer = std::make_unique<Transfer>();
        transfer->request = request;
        transfer->call = std::move(queuedCall.call);
        curl_->easy_setopt(easy, CURLOPT_URL, request->Url().c_str());
        if (!SetMethod(easy, *transfer)) {
            curl_->easy_cleanup(easy);
            if (transfer->headers) curl_->slist_free_all(transfer->headers);
            HttpRequestWriter::Fail(*request);
            return;
        }
        curl_->easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_->easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_->easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteBody);
        // The address stays valid when the unique_ptr moves into the map below, since only the
        // pointer moves, not the Transfer.
        curl_->easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
        // Lets curl refuse a reply whose announced length is over the cap before downloading it;
        // WriteBody covers replies that announce no length.
        curl_->easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer->call.maxReplyBytes));
        curl_->easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        // The value 2 makes curl check that the certificate names the requested host.
        curl_->easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!options_.caFile.empty()) curl_->easy_setopt(easy, CURLOPT_CAINFO, options_.caFile.c_str());
        if (options_.connectTimeoutMs > 0)
            curl_->easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, options_.connectTimeoutMs);
        if (curl_->multi_add_handle(multi_, easy) != CURLM_OK) {
            curl_->easy_cleanup(easy);
            if (transfer->headers) curl_->slist_free_all(transfer->headers);
            HttpRequestWriter::Fail(*request);
            return;
        }
        transfers_.emplace(easy, std::move(transfer));
    }

    // Any HTTP status counts as completed as long as the transfer itself succeeded, so a 404
    // arrives with its body. An oversized reply fails but keeps the status already received.
    void Finish(CURL* easy, CURLcode result) {
        auto found = transfers_.find(easy);
        RG_ASSERT(found != transfers_.end(), "curl finished a transfer it was never given");
        Transfer& transfer = *found->second;
        long status = 0;
        curl_->easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        if (result == CURLE_OK && !transfer.tooBig) {
            HttpRequestWriter::Complete(*transfer.request, status, std::move(transfer.body));
        } else {
            HttpRequestWriter::Fail(*transfer.request, status);
        }
        curl_->multi_remove_handle(multi_, easy);
        curl_->easy_cleanup(easy);
        if (transfer.headers) curl_->slist_free_all(transfer.headers);
        // Must come last: `transfer` refers to the object that this destroys, and the header list
        // has to outlive the easy handle using it.
        transfers_.erase(found);
    }

    HttpOptions options_;
    const CurlLibrary* curl_ = nullptr;  // loaded by the first poll with a request queued
    CURLM* multi_ = nullptr;
    bool warned_ = false;
    std::vector<Queued> queued_;
    // Keyed by easy handle, because that is what curl's completion message identifies a transfer
    // by.
    std::unordered_map<CURL*, std::unique_ptr<Transfer>> transfers_;
    std::vector<std::string> sentUrls_;
};

}  // namespace

std::unique_ptr<Http> MakeCurlHttp(const HttpOptions& options) { return std::make_unique<CurlHttp>(options); }

std::unique_ptr<Http> MakeSystemHttp(const HttpOptions& options) { return MakeCurlHttp(options); }

}  // namespace rg
