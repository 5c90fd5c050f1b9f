#include <curl/curl.h>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <mutex>
#include <unordered_map>

#include "platform/http/Http.h"

namespace rg {

namespace {

void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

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

class CurlHttp final : public Http {
public:
    explicit CurlHttp(const HttpOptions& options) : options(options) {
        InitCurlOnce();
        multi = curl_multi_init();
        assert(multi != nullptr);
    }

    ~CurlHttp() override {
        for (auto& [easy, transfer] : transfers) {
            curl_multi_remove_handle(multi, easy);
            curl_easy_cleanup(easy);
            HttpRequestWriter::Fail(*transfer->request);
        }
        transfers.clear();
        curl_multi_cleanup(multi);
    }

    std::shared_ptr<HttpRequest> Get(const std::string& url) override {
        auto request = std::make_shared<HttpRequest>(url);
        sentUrls.push_back(url);
        CURL* easy = curl_easy_init();
        if (easy == nullptr) {
            HttpRequestWriter::Fail(*request);
            return request;
        }
        auto transfer = std::make_unique<Transfer>();
        transfer->request = request;
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kHttpMaxBodyBytes));
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!options.caFile.empty()) {
            curl_easy_setopt(easy, CURLOPT_CAINFO, options.caFile.c_str());
        }
        if (options.connectTimeoutMs > 0) {
            curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
        }
        if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
            curl_easy_cleanup(easy);
            HttpRequestWriter::Fail(*request);
            return request;
        }
        transfers.emplace(easy, std::move(transfer));
        return request;
    }

    void Poll() override {
        if (transfers.empty()) return;
        int running = 0;
        curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            Finish(message->easy_handle, message->data.result);
        }
    }

    bool Busy() const override { return !transfers.empty(); }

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
            curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::min<long>(left.count(), 50)), nullptr);
        }
    }

    const std::vector<std::string>& SentUrls() const override { return sentUrls; }

private:
    void Finish(CURL* easy, CURLcode result) {
        auto found = transfers.find(easy);
        assert(found != transfers.end());
        Transfer& transfer = *found->second;
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        if (result == CURLE_OK && !transfer.tooBig) {
            HttpRequestWriter::Complete(*transfer.request, status, std::move(transfer.body));
        } else {
            HttpRequestWriter::Fail(*transfer.request, status);
        }
        curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);
        transfers.erase(found);
    }

    HttpOptions options;
    CURLM* multi = nullptr;
    std::unordered_map<CURL*, std::unique_ptr<Transfer>> transfers;
    std::vector<std::string> sentUrls;
};

}  // namespace

std::unique_ptr<Http> MakeCurlHttp(const HttpOptions& options) { return std::make_unique<CurlHttp>(options); }

std::unique_ptr<Http> MakeSystemHttp(const HttpOptions& options) { return MakeCurlHttp(options); }

}  // namespace rg
