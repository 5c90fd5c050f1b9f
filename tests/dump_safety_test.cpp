// What the headless driver's dump and the log may carry: always valid JSON, never a leaderboard code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameFixture.h"
#include "platform/Facades.h"
#include "platform/ui/UiComponents.h"
#include "screen/DadesPantalla.h"

namespace {

constexpr const char* kRead = "0123456789abcdef01234567";
constexpr const char* kWrite = "AbCdEfGhIjKlMnOpQrStUvWxYz0123456789abcdefgh";

class DumpSafety : public GameFixture {
protected:
    void SetUp() override {
        settings = std::string("[leaderboard]\nbase_url = \"http://127.0.0.1:9/lb/\"\npublic_code = \"") + kRead +
                   "\"\nprivate_code = \"" + kWrite + "\"\n";
    }
    // The dumps the script printed, one per line, each parsed as JSON (a parse failure fails the test).
    std::vector<nlohmann::json> Dumps() {
        std::vector<nlohmann::json> dumps;
        std::istringstream lines(out.str());
        for (std::string line; std::getline(lines, line);) {
            EXPECT_NO_THROW(dumps.push_back(nlohmann::json::parse(line))) << line;
            EXPECT_EQ(line.find(kRead), std::string::npos) << line;
            EXPECT_EQ(line.find(kWrite), std::string::npos) << line;
        }
        return dumps;
    }
};

TEST_F(DumpSafety, InvalidUtf8BecomesTheReplacementCharacter) {
    const struct {
        const char* typed;
        const char* dumped;
    } cases[] = {
        {"A\xff"
         "B",
         "A\xef\xbf\xbd"
         "B"},
        {"\xc3", "\xef\xbf\xbd"},
        {"Zo\xc3\xab\xe6\x9d", "Zo\xc3\xab\xef\xbf\xbd"},
        {"ok", "ok"},
    };
    Start("joc");
    Run("ball 7 0 5 0\nseconds 2\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        out.str("");
        Run(std::string("type InputNomUsuari ") + c.typed + "\ndump\n");
        const std::vector<nlohmann::json> dumps = Dumps();
        ASSERT_EQ(dumps.size(), 1u);
        EXPECT_EQ(dumps[0]["inputs"]["InputNomUsuari"]["text"], c.dumped);
    }
}

// Right after a scene load the new scene's components have not started yet; the dump masks the
// codes all the same, in every frame.
TEST_F(DumpSafety, NoCodeInAnyFrameAroundASceneLoad) {
    std::vector<std::string> logLines;
    rg::Log::Sink previous =
        rg::Log::SetSink([&logLines](rg::LogLevel, std::string_view message) { logLines.emplace_back(message); });
    Start("joc");
    Frames(1);
    Run("ball 7 0 5 0\nseconds 2\ntype InputNomUsuari Ann\nclick BtnGuardarPuntuacio\n");
    out.str("");
    Run("dump\nclick BtnReiniciarGameOver\ndump\nframes 1\ndump\nframes 1\ndump\nframes 5\ndump\n");
    const std::vector<nlohmann::json> dumps = Dumps();
    ASSERT_EQ(dumps.size(), 5u);
    for (const nlohmann::json& dump : dumps) {
        ASSERT_GE(dump["requests"].size(), 2u);
        EXPECT_EQ(dump["requests"][0], "http://127.0.0.1:9/lb/<read>/pipe");
        EXPECT_EQ(dump["requests"][1].get<std::string>().rfind("http://127.0.0.1:9/lb/<write>/add-pipe/Ann/", 0), 0u);
    }
    rg::Log::SetSink(previous);
    ASSERT_FALSE(logLines.empty());
    for (const std::string& line : logLines) {
        EXPECT_EQ(line.find(kRead), std::string::npos) << line;
        EXPECT_EQ(line.find(kWrite), std::string::npos) << line;
    }
}

}  // namespace
