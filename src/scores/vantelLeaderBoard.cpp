/*
 * Builds request addresses from the configured base and codes, and runs each request as a
 * coroutine that is suspended until its reply is done. GetScores and AddScoreWithPipe share
 * GetRequest, so a successful reply to either replaces highScores, which ToListHighToLow parses
 * anew on each call. Addresses are masked before they reach the log.
 */
#include "scores/vantelLeaderBoard.h"

#include "platform/app/Application.h"
#include "platform/core/EngineContext.h"
#include "platform/core/Log.h"
#include "platform/http/Http.h"

vantelLeaderBoard::Config& vantelLeaderBoard::Configuration() { return rg::EngineContext::Current().PerRun<Config>(); }

vantelLeaderBoard::vantelLeaderBoard()
    : IUpgradedAndGotSSL(Configuration().useSecure),
      privateCode(Configuration().privateCode),
      publicCode(Configuration().publicCode),
      vantelWebserviceURL(Configuration().plainBaseUrl) {}

void vantelLeaderBoard::Start() {
    // The constructor took the plain address; the flag is read again here, so setting it before
    // Start still selects the secure one.
    if (IUpgradedAndGotSSL) vantelWebserviceURL = Configuration().secureBaseUrl;
    highScores.clear();
    replyReceived = false;
}

void vantelLeaderBoard::GetScores() {
    highScores.clear();
    replyReceived = false;
    StartRoutine(GetRequest(vantelWebserviceURL + publicCode + "/pipe"));
}

void vantelLeaderBoard::AddScoreWithPipe(const std::string& playerName, int totalScore) {
    const std::string name = lbproto::EscapeName(lbproto::Clean(playerName));
    StartRoutine(
        GetRequest(vantelWebserviceURL + privateCode + "/add-pipe/" + name + "/" + std::to_string(totalScore)));
}

std::optional<std::vector<vantelLeaderBoard::Score>> vantelLeaderBoard::ToListHighToLow() const {
    if (!replyReceived) return std::nullopt;
    // A reply that parses to nothing becomes an empty list, which callers can tell from no reply
    // yet.
    return lbproto::ToListHighToLow(highScores).value_or(std::vector<Score>{});
}

namespace {

std::string MaskCodes(std::string url, const std::string& writeCode, const std::string& readCode) {
    auto replace = [&url](const std::string& code, const char* mark) {
        // An empty code would match at every position and the loop below would never end.
        if (code.empty()) return;
        for (size_t at = url.find(code); at != std::string::npos; at = url.find(code, at))
            url.replace(at, code.size(), mark);
    };
    replace(writeCode, "<write>");
    replace(readCode, "<read>");
    return url;
}

}  // namespace

std::string vantelLeaderBoard::Redact(std::string url) const {
    return RedactConfigured(MaskCodes(std::move(url), privateCode, publicCode));
}

std::string vantelLeaderBoard::RedactConfigured(std::string url) {
    const Config& config = Configuration();
    return MaskCodes(std::move(url), config.privateCode, config.publicCode);
}

// The address is taken by value because the coroutine outlives the caller's temporary string.
rg::Routine vantelLeaderBoard::GetRequest(std::string url) {
    rg::Log::Info("leaderboard request: " + Redact(url));
    rg::Http* http = rg::Application::Get().http;
    if (!http) co_return;
    std::shared_ptr<rg::HttpRequest> request = http->Get(url);
    // The lambda holds its own shared_ptr, which keeps the request alive during the wait.
    const rg::WaitUntil replied{[request] { return request->Done(); }};
    co_await replied;
    // A failure or a refusal carries no list: its body is never read as rows.
    const bool success = !request->Failed() && request->Status() >= 200 && request->Status() < 300;
    if (!success) {
        rg::Log::Info("leaderboard request got no list (status " + std::to_string(request->Status()) + ")");
        co_return;
    }
    // Replies resumed in the same frame are applied in the order they completed.
    if (request->CompletionOrder() < highScoresOrder) co_return;
    highScores = request->Body();
    replyReceived = true;
    // With 7 stored here, a reply numbered 5 that resumes later is dropped by the test above.
    highScoresOrder = request->CompletionOrder();
}
