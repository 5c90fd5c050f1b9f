#include "scores/vantelLeaderBoard.h"

#include "platform/Facades.h"
#include "platform/http/Http.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

vantelLeaderBoard::Config& vantelLeaderBoard::Configuration() { return rg::PerRun<Config>(); }

vantelLeaderBoard::vantelLeaderBoard()
    : IUpgradedAndGotSSL(Configuration().useSecure),
      privateCode(Configuration().privateCode),
      publicCode(Configuration().publicCode),
      vantelWebserviceURL(Configuration().plainBaseUrl) {}

void vantelLeaderBoard::Start() {
    if (IUpgradedAndGotSSL) vantelWebserviceURL = Configuration().secureBaseUrl;
    highScores.clear();
    replyReceived_ = false;
}

void vantelLeaderBoard::GetScores() {
    highScores.clear();
    replyReceived_ = false;
    StartRoutine(GetRequest(vantelWebserviceURL + publicCode + "/pipe"));
}

void vantelLeaderBoard::AddScoreWithPipe(const std::string& playerName, int totalScore) {
    const std::string name = lbproto::EscapeName(lbproto::Clean(playerName));
    StartRoutine(
        GetRequest(vantelWebserviceURL + privateCode + "/add-pipe/" + name + "/" + std::to_string(totalScore)));
}

std::optional<std::vector<vantelLeaderBoard::Score>> vantelLeaderBoard::ToListHighToLow() const {
    if (!replyReceived_) return std::nullopt;
    return lbproto::ToListHighToLow(highScores).value_or(std::vector<Score>{});
}

namespace {

struct Mask {
    const std::string& code;
    const char* mark;
};

// Every place where one of the codes starts is replaced by its mark, in one pass over the text as
// given: a mark is never searched again, so a code found inside a mark cannot grow the text. Where
// two codes start at one place, the longer is masked.
std::string MaskCodes(std::string_view url, std::initializer_list<Mask> masks) {
    std::string out;
    out.reserve(url.size());
    for (size_t at = 0; at < url.size();) {
        const Mask* found = nullptr;
        for (const Mask& m : masks) {
            if (!m.code.empty() && url.substr(at).starts_with(m.code) && (!found || m.code.size() > found->code.size()))
                found = &m;
        }
        if (found) {
            out += found->mark;
            at += found->code.size();
        } else {
            out += url[at++];
        }
    }
    return out;
}

constexpr std::string_view kRefusalText = "ERROR SAME REQUEST WITHIN A SECOND";

// A line of the row's shape: a name and an integer score ("Anna|83456|..."), or the service's five
// fields whatever they hold.
bool HoldsARow(std::string_view body) {
    for (size_t start = 0; start < body.size();) {
        const size_t end = std::min(body.find('\n', start), body.size());
        const std::string_view line = body.substr(start, end - start);
        start = end + 1;
        const size_t bar = line.find('|');
        if (bar == std::string_view::npos) continue;
        const std::string_view score = line.substr(bar + 1, line.find('|', bar + 1) - (bar + 1));
        if (lbproto::ParseInt32(score) || std::count(line.begin(), line.end(), '|') >= 4) return true;
    }
    return false;
}

}  // namespace

std::string vantelLeaderBoard::Redact(std::string url) const {
    const Config& config = Configuration();
    return MaskCodes(url, {{privateCode, "<write>"},
                           {config.privateCode, "<write>"},
                           {publicCode, "<read>"},
                           {config.publicCode, "<read>"}});
}

std::string vantelLeaderBoard::RedactConfigured(std::string url) {
    const Config& config = Configuration();
    return MaskCodes(url, {{config.privateCode, "<write>"}, {config.publicCode, "<read>"}});
}

rg::Routine vantelLeaderBoard::GetRequest(std::string url) {
    rg::Log::Info("leaderboard request: " + Redact(url));
    rg::Http* http = rg::Application::Get().http;
    if (!http) co_return;
    std::shared_ptr<rg::HttpRequest> request = http->Get(url);
    const rg::WaitUntil replied{[request] { return request->Done(); }};
    co_await replied;
    // A failure or a refusal carries no list: its body is never read as rows.
    const bool success = !request->Failed() && request->Status() >= 200 && request->Status() < 300;
    if (!success) {
        rg::Log::Info("leaderboard request got no list (status " + std::to_string(request->Status()) + ")");
        co_return;
    }
    // A body with no row in it (a JSON answer, a page of text) is no list; the service's refusal
    // text is one, as the view reads it from the first row.
    const std::string& body = request->Body();
    if (!body.empty() && !HoldsARow(body) && body.find(kRefusalText) == std::string::npos &&
        body.find_first_not_of('\n') != std::string::npos) {
        rg::Log::Info("leaderboard request got a reply that holds no list");
        co_return;
    }
    // Replies resumed in the same frame are applied in the order they completed.
    if (request->CompletionOrder() < highScoresOrder_) co_return;
    highScores = request->Body();
    replyReceived_ = true;
    highScoresOrder_ = request->CompletionOrder();
}
