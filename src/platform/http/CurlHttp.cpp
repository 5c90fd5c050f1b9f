#include <algorithm>
#include <cassert>
#include <chrono>
#include <unordered_map>

#include "platform/core/Log.h"
#include "platform/http/CurlLibrary.h"
#include "platform/http/Http.h"

namespace rg {

namespace {

struct Transfer {
    std::shared_ptr<HttpRequest> request;
    std::string body;
    bool tooBig = false;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (transfer->body.size() + bytes > kHttpMaxBodyBytes) {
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
    explicit CurlHttp(const HttpOptions& options) : options(options) {}

    ~CurlHttp() override {
        for (auto& request : queued) HttpRequestWriter::Fail(*request);
        if (!curl) return;
        for (auto& [easy, transfer] : transfers) {
            curl->multi_remove_handle(multi, easy);
            curl->easy_cleanup(easy);
            HttpRequestWriter::Fail(*transfer->request);
        }
        transfers.clear();
        curl->multi_cleanup(multi);
    }

    std::shared_ptr<HttpRequest> Get(const std::string& url) override {
        auto request = std::make_shared<HttpRequest>(url);
        sentUrls.push_back(url);
        queued.push_back(request);
        return request;
    }

    void Poll() override {
        StartQueued();
        if (transfers.empty()) return;
        int running = 0;
        curl->multi_perform(multi, &running);
        int queuedMessages = 0;
        while (CURLMsg* message = curl->multi_info_read(multi, &queuedMessages)) {
            if (message->msg != CURLMSG_DONE) continue;
            Finish(message->easy_handle, message->data.result);
        }
    }

    bool Busy() const override { return !queued.empty() || !transfers.empty(); }

    bool WaitIdle(double seconds) override {
        using Clock = std::chrono::steady_clock;
        const double wait = seconds > 0 ? std::min(seconds, 1e6) : 0.0;  // Also turns NaN into 0.
        const auto deadline =
            Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(wait));
        for (;;) {
            Poll();
            if (!Busy()) return true;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return false;
            curl->multi_poll(multi, nullptr, 0, static_cast<int>(std::min<long>(left.count(), 50)), nullptr);
        }
    }

    const std::vector<std::string>& SentUrls() const override { return sentUrls; }

private:
    // False, with every queued request failed, when libcurl cannot be loaded.
    bool Ready() {
        if (curl) return true;
        std::string error;
        const CurlLibrary* loaded = LoadCurlLibrary(error);
        CURLM* made = loaded ? loaded->multi_init() : nullptr;
        if (!made) {
            if (!warned) Log::Warning("No web requests: " + (loaded ? std::string("libcurl failed") : error));
            warned = true;
            for (auto& request : queued) HttpRequestWriter::Fail(*request);
            queued.clear();
            return false;
        }
        curl = loaded;
        multi = made;
        return true;
    }

    void StartQueued() {
        if (queued.empty() || !Ready()) return;
        for (auto& request : queued) Start(std::move(request));
        queued.clear();
    }

    void Start(std::shared_ptr<HttpRequest> request) {
        CURL* easy = curl->easy_init();
        if (easy == nullptr) {
            HttpRequestWriter::Fail(*request);
            return;
        }
        auto transfer = std::make_unique<Transfer>();
        transfer->request = request;
        curl->easy_setopt(easy, CURLOPT_URL, request->Url().c_str());
        curl->easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        curl->easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl->easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl->easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteBody);
        curl->easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
        curl->easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kHttpMaxBodyBytes));
        curl->easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl->easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!options.caFile.empty()) curl->easy_setopt(easy, CURLOPT_CAINFO, options.caFile.c_str());
        if (options.connectTimeoutMs > 0) curl->easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
        if (curl->multi_add_handle(multi, easy) != CURLM_OK) {
            curl->easy_cleanup(easy);
            HttpRequestWriter::Fail(*request);
            return;
        }
        transfers.emplace(easy, std::move(transfer));
    }

    void Finish(CURL* easy, CURLcode result) {
        auto found = transfers.find(easy);
        assert(found != transfers.end());
        Transfer& transfer = *found->second;
        long status = 0;
        curl->easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        if (result == CURLE_OK && !transfer.tooBig) {
            HttpRequestWriter::Complete(*transfer.request, status, std::move(transfer.body));
        } else {
            HttpRequestWriter::Fail(*transfer.request, status);
        }
        curl->multi_remove_handle(multi, easy);
        curl->easy_cleanup(easy);
        transfers.erase(found);
    }

    HttpOptions options;
    const CurlLibrary* curl = nullptr;  // loaded by the first poll with a request queued
    CURLM* multi = nullptr;
    bool warned = false;
    std::vector<std::shared_ptr<HttpRequest>> queued;
    std::unordered_map<CURL*, std::unique_ptr<Transfer>> transfers;
    std::vector<std::string> sentUrls;
};

}  // namespace

std::unique_ptr<Http> MakeCurlHttp(const HttpOptions& options) { return std::make_unique<CurlHttp>(options); }

std::unique_ptr<Http> MakeSystemHttp(const HttpOptions& options) { return MakeCurlHttp(options); }

}  // namespace rg
