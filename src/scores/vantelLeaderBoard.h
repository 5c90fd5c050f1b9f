#pragma once
// The client of the online leaderboard service: fetch the list, add a score, and the last
// reply parsed into rows sorted best first.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "scores/LeaderboardRow.h"

class vantelLeaderBoard : public rg::ComponentOf<vantelLeaderBoard> {
public:
    using Score = LeaderboardRow;

    // Where the service lives and the codes it expects; filled from the settings file.
    struct Config {
        std::string plainBaseUrl;
        std::string secureBaseUrl;
        std::string privateCode;
        std::string publicCode;
        bool useSecure = false;
    };
    static Config& Configuration();

    vantelLeaderBoard();
    bool IUpgradedAndGotSSL = false;
    std::string privateCode;
    std::string publicCode;

    void Start() override;

    void GetScores();
    void AddScoreWithPipe(const std::string& playerName, int totalScore);
    // The rows of the last successful reply, best first: an empty list for a reply without rows,
    // nothing while no successful reply has arrived.
    std::optional<std::vector<Score>> ToListHighToLow() const;

    const std::string& HighScores() const { return highScores; }
    // A successful (2xx) reply arrived since the last GetScores; its body may hold no rows.
    bool ReplyReceived() const { return replyReceived_; }
    const std::string& BaseUrl() const { return vantelWebserviceURL; }
    // The URL with the write and read codes replaced by <write> and <read>: this client's codes
    // and the configured ones.
    std::string Redact(std::string url) const;
    // The URL with the configured codes masked; needs no client, so it holds in any frame.
    static std::string RedactConfigured(std::string url);

private:
    rg::Routine GetRequest(std::string url);
    // The client's documented field names, kept exactly as they are written.
    // NOLINTBEGIN(readability-identifier-naming)
    std::string vantelWebserviceURL;
    std::string highScores;
    // NOLINTEND(readability-identifier-naming)
    bool replyReceived_ = false;
    uint64_t highScoresOrder_ = 0;  // completion order of the reply held in highScores
};
