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
    std::optional<std::vector<Score>> ToListHighToLow() const;

    const std::string& HighScores() const { return highScores; }
    const std::string& BaseUrl() const { return vantelWebserviceURL; }
    // The URL with the write and read codes replaced by <write> and <read>.
    std::string Redact(std::string url) const;

private:
    rg::Routine GetRequest(std::string url);
    std::string vantelWebserviceURL;
    std::string highScores;
    uint64_t highScoresOrder = 0;  // completion order of the reply held in highScores
};
