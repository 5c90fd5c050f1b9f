#include "scores/vantelLeaderBoard.h"

#include "platform/app/Application.h"
#include "platform/core/Log.h"
#include "platform/http/Http.h"

vantelLeaderBoard::Config& vantelLeaderBoard::Configuration() {
    static Config config;
    return config;
}

vantelLeaderBoard::vantelLeaderBoard()
    : IUpgradedAndGotSSL(Configuration().useSecure),
      privateCode(Configuration().privateCode),
      publicCode(Configuration().publicCode),
      vantelWebserviceURL(Configuration().plainBaseUrl) {}

void vantelLeaderBoard::Start() {
    if (IUpgradedAndGotSSL) vantelWebserviceURL = Configuration().secureBaseUrl;
    highScores.clear();
}

void vantelLeaderBoard::GetScores() {
    highScores.clear();
    StartRoutine(GetRequest(vantelWebserviceURL + publicCode + "/pipe"));
}

void vantelLeaderBoard::AddScoreWithPipe(const std::string& playerName, int totalScore) {
    const std::string name = lbproto::EscapeName(lbproto::Clean(playerName));
    StartRoutine(
        GetRequest(vantelWebserviceURL + privateCode + "/add-pipe/" + name + "/" + std::to_string(totalScore)));
}

std::optional<std::vector<vantelLeaderBoard::Score>> vantelLeaderBoard::ToListHighToLow() const {
    return lbproto::ToListHighToLow(highScores);
}

std::string vantelLeaderBoard::Redact(std::string url) const {
    auto replace = [&url](const std::string& code, const char* mark) {
        if (code.empty()) return;
        for (size_t at = url.find(code); at != std::string::npos; at = url.find(code, at))
            url.replace(at, code.size(), mark);
    };
    replace(privateCode, "<write>");
    replace(publicCode, "<read>");
    return url;
}

rg::Routine vantelLeaderBoard::GetRequest(std::string url) {
    rg::Log::Info("leaderboard request: " + Redact(url));
    rg::Http* http = rg::Application::Get().http;
    if (!http) co_return;
    std::shared_ptr<rg::HttpRequest> request = http->Get(url);
    const rg::WaitUntil replied{[request] { return request->Done(); }};
    co_await replied;
    // Replies resumed in the same frame are applied in the order they completed.
    if (request->CompletionOrder() < highScoresOrder) co_return;
    highScores = request->Body();
    highScoresOrder = request->CompletionOrder();
}
