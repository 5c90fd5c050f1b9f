// Ads through the real scene on the simulated SDK: the banner of every scene load, and the
// rewarded video that continues a lost game once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "RestartFixture.h"
#include "field/Bonuses.h"
#include "platform/ads/AdsSdk.h"

namespace {

// The constructor writes these three strings into the settings and the tests look for them again
// in the ad log, for example as "init " followed by kApp, so both sides have to use the same
// constant.
constexpr const char* kApp = "ca-app-pub-0000000000000000~0000000000";
constexpr const char* kBanner = "ca-app-pub-0000000000000000/0000000001";
constexpr const char* kRewarded = "ca-app-pub-0000000000000000/0000000002";

// Each test plays a real game up to a loss, then steers the video with the script lines
// "ad-finish" and "ad-close". Results are read from two places: the game's state dump, which
// includes the ad log, and the process-wide RewardedVideo instance.
class AdsContinue : public RestartFixture {
protected:
    // The settings text has to be complete before Start; a test that wants other settings replaces
    // it first. The 5 in video_seconds is what the timing test's 4.9 s and 0.2 s steps are
    // measured against.
    AdsContinue() {
        settings = std::string("[leaderboard]\nbase_url = \"http://127.0.0.1:9/lb/\"\n[ads]\napp_id = \"") + kApp +
                   "\"\nbanner_id = \"" + kBanner + "\"\nrewarded_id = \"" + kRewarded +
                   "\"\nbanner_test_id = \"ca-app-pub-0000000000000000/9000000001\"\n"
                   "rewarded_test_id = \"ca-app-pub-0000000000000000/9000000002\"\nvideo_seconds = 5\n";
    }

    rg::RewardedVideo& Video() { return rg::RewardedVideo::Instance(); }
    std::vector<std::string> Log() { return State()["ads"].get<std::vector<std::string>>(); }
    // Matches whole entries, not prefixes: "rewarded" does not count "rewarded-show", and an entry
    // that carries an identifier must be asked for with it.
    long Count(const std::string& entry) {
        const std::vector<std::string> log = Log();
        return std::count(log.begin(), log.end(), entry);
    }
    // Callers read this only while the walls bonus is active.
    long long WallsTotalMs() { return State()["bonusTimers"]["Barreres"]["totalMs"]; }

    // A game lost after `seconds` of play, its video shown.
    void LoseAndShowTheVideo(float seconds = 1) {
        Start("joc");
        // Play time becomes frames at 60 a second, so 25 s is 1500 frames; rounding keeps a
        // fraction from losing a frame.
        Frames(static_cast<int>(std::lround(seconds * 60)));
        LoseTheGame();
        ASSERT_TRUE(Shown("BtnContinuarVideo"));
        // Without a loaded video the click would show nothing and the last check here would fail
        // for a less obvious reason.
        ASSERT_TRUE(Video().IsLoaded()) << "requested on the first frame";
        Run("click BtnContinuarVideo");
        ASSERT_TRUE(Video().Showing());
    }
};

TEST_F(AdsContinue, AWatchedVideoContinuesTheGameOnceWithANewBallInTheCentreAndTheWallsUp) {
    struct Case {
        float playedSeconds;
        bool wallsStillUp;  // the game's opening walls bonus has not run out yet
    };
    // After 1 s the opening walls are still up; after 25 s they have run out. The two passes cover
    // extending a running bonus and starting a new one.
    for (const Case& c : {Case{1, true}, Case{25, false}}) {
        SCOPED_TRACE(c.playedSeconds);
        LoseAndShowTheVideo(c.playedSeconds);
        ASSERT_EQ(cj().bs->bonusBarreresActiu, c.wallsStillUp);
        // With the walls gone the sum starts from zero, so the expected total is 0 + 20000 ms;
        // with them up it is the current total plus 20000. It must be read before the video
        // finishes.
        const long long wallsBefore = c.wallsStillUp ? WallsTotalMs() : 0;
        const long long timeAtLoss = State()["tempsJocMs"];

        Run("ad-finish");
        const nlohmann::json s = State();
        EXPECT_EQ(s["estat"], "Jugant");
        EXPECT_EQ(s["timeScale"], 1.0);
        EXPECT_EQ(s["accioBack"], "Pausa");
        EXPECT_EQ(s["hasContinuatUnCop"], true);
        EXPECT_EQ(s["numBoles"], 1);
        ASSERT_EQ(s["balls"].size(), 1u);
        EXPECT_NEAR(s["balls"][0]["x"].get<double>(), 0.0, 0.1);
        EXPECT_NEAR(s["balls"][0]["z"].get<double>(), 0.0, 0.1);
        EXPECT_EQ(s["bonusBarreresActiu"], true);
        EXPECT_EQ(WallsTotalMs(), wallsBefore + 20000) << "20 s more of walls";
        EXPECT_FALSE(Shown("PantallaGameOver"));
        EXPECT_EQ(s["music"]["volume"], 0.5);
        EXPECT_GE(s["tempsJocMs"].get<long long>(), timeAtLoss) << "the game time goes on from the loss";
        // Expected to be 1 in the second pass too, so the ad log has to begin anew with each
        // Start.
        EXPECT_EQ(Count("rewarded"), 1);
        EXPECT_EQ(Count("completed"), 1);

        Frames(30);
        EXPECT_EQ(State()["estat"], "Jugant") << "the new ball plays";
        LoseTheGame();
        EXPECT_FALSE(Shown("BtnContinuarVideo")) << "one continue per game";
        // RunLine is called directly because the refusal of the click, its false result, is what
        // the test wants.
        EXPECT_FALSE(runner->RunLine("click BtnContinuarVideo", 1));
    }
}

// The video covers the screen: headless as in the window, the scene underneath sees no input,
// and only a press on the video's close control does anything (it closes it, with no reward).
TEST_F(AdsContinue, WhileTheVideoShowsTheSceneUnderneathGetsNoInput) {
    struct Case {
        const char* name;
        std::string script;
        bool stillShowing;
    };
    const rg::AdRect close = rg::AdsSdk::Instance().CloseButtonRect();
    // The middle of the close control, written as the "x y" pair that the "down" script line
    // takes.
    const std::string atClose = std::to_string(close.x + close.w / 2) + " " + std::to_string(close.y + close.h / 2);
    // Each press is held over one frame before its release, so the press and the release fall in
    // different frames.
    const Case cases[] = {
        {"back key", "back\nframes 1\n", true},
        {"press and release on the game over screen", "down 540 300\nframes 1\nup\nframes 1\n", true},
        {"wheel", "wheel 540 960 -3\nframes 1\n", true},
        {"press on the close control", "down " + atClose + "\nframes 1\nup\nframes 1\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoseAndShowTheVideo();
        // Taken once the video is already up, so whatever showing it changed is not counted as
        // input reaching the scene. The comparison holds for the closing case as well, since
        // closing gives no reward.
        const nlohmann::json before = State();
        Run(c.script);
        const nlohmann::json after = State();
        EXPECT_EQ(Video().Showing(), c.stillShowing);
        EXPECT_EQ(after["active"], before["active"]) << "no screen opened or closed underneath";
        EXPECT_EQ(after["accioBack"], before["accioBack"]);
        EXPECT_EQ(after["estat"], before["estat"]);
        EXPECT_EQ(Count("rewarded"), 0);
    }
}

TEST_F(AdsContinue, BothEventsOfOneVideoGiveOneContinueAndTheHandlersLetGo) {
    LoseAndShowTheVideo();
    const long long wallsBefore = WallsTotalMs();
    Run("ad-finish");
    const std::vector<std::string> log = Log();
    const auto rewarded = std::find(log.begin(), log.end(), "rewarded");
    ASSERT_NE(rewarded, log.end());
    // The end check comes first because a reward that is the log's last entry has no successor to
    // read.
    EXPECT_EQ(rewarded + 1 != log.end() ? *(rewarded + 1) : "", "completed") << "reward first, then completion";
    EXPECT_EQ(rg::CurrentScene().CountWithTag(Tags::Bola), 1) << "one new ball";
    // If the reward and the completion each continued the game, the total would grow by 40000 ms.
    EXPECT_EQ(WallsTotalMs(), wallsBefore + 20000) << "one walls bonus";
    EXPECT_EQ(Video().OnAdRewarded.Count(), 0);
    EXPECT_EQ(Video().OnAdCompleted.Count(), 0);
}

TEST_F(AdsContinue, AClosedVideoGivesNothingAndTheButtonStaysForTheNextVideo) {
    LoseAndShowTheVideo();
    Run("ad-close");
    EXPECT_FALSE(Video().Showing());
    EXPECT_EQ(State()["estat"], "JocAcabat");
    EXPECT_EQ(State()["numBoles"], 0);
    // Still false after a closed video, which leaves the one continue of this game available for
    // the second video below.
    EXPECT_EQ(State()["hasContinuatUnCop"], false);
    EXPECT_TRUE(Shown("BtnContinuarVideo"));
    EXPECT_EQ(Count("closed"), 1);
    EXPECT_EQ(Count("rewarded"), 0);

    ASSERT_TRUE(Video().IsLoaded()) << "the next video was requested while the first one showed";
    Run("click BtnContinuarVideo\nad-finish");
    EXPECT_EQ(State()["estat"], "Jugant");
    EXPECT_EQ(rg::CurrentScene().CountWithTag(Tags::Bola), 1);
    // One for the closed video and one for the watched one.
    EXPECT_EQ(Count("rewarded-show"), 2);
}

TEST_F(AdsContinue, AVideoShownWhileNoneIsReadyShowsNothingAndTheButtonStays) {
    Start("joc");
    LoseTheGame();
    Video().Show();  // the loaded one goes; the next is not requested
    Video().Close();
    ASSERT_FALSE(Video().IsLoaded());
    Run("click BtnContinuarVideo");
    // A prefix test, as the entry goes on with the ad unit's identifier.
    EXPECT_EQ(Log().back().rfind("rewarded-load", 0), 0u) << "the next one is requested at once";
    EXPECT_EQ(Count("rewarded-not-ready"), 1);
    EXPECT_FALSE(Video().Showing());
    EXPECT_TRUE(Shown("BtnContinuarVideo"));
    EXPECT_FALSE(runner->RunLine("ad-finish", 1));
    EXPECT_NE(err.str().find("ad-finish: no video is showing"), std::string::npos);
    EXPECT_FALSE(runner->RunLine("ad-close", 2));
}

TEST_F(AdsContinue, TheVideoEndsByItselfAfterItsSecondsOfRealTimeWhileTheGameIsFrozen) {
    LoseAndShowTheVideo();
    ASSERT_EQ(State()["timeScale"], 0.0);
    // Together the two steps reach 5.1 s, so the video's 5 s end falls between them with 0.1 s to
    // spare on either side. The time scale is 0 here, so the video cannot be counting game time.
    Run("seconds 4.9");
    EXPECT_TRUE(Video().Showing());
    EXPECT_EQ(State()["estat"], "JocAcabat");
    Run("seconds 0.2");
    EXPECT_FALSE(Video().Showing());
    EXPECT_EQ(State()["estat"], "Jugant");
    EXPECT_EQ(State()["numBoles"], 1);
}

TEST_F(AdsContinue, HandlersOfEarlierSceneLoadsContinueOnlyTheCurrentGame) {
    Start("joc");
    Frames(2);
    // Start makes the first load and the loop three more, which gives the 4 loads and 4 completion
    // handlers checked below.
    for (int load = 0; load < 3; ++load) {  // each load leaves its completion handler behind
        cj().Reiniciar();
        Frames(2);
    }
    ASSERT_EQ(rg::CurrentScene().LoadCount(), 4);
    EXPECT_EQ(Video().OnAdCompleted.Count(), 4);
    EXPECT_EQ(Video().OnAdRewarded.Count(), 0) << "each start removes its reward handler";
    Frames(60);
    LoseTheGame();
    Run("click BtnContinuarVideo\nad-finish");
    EXPECT_EQ(State()["estat"], "Jugant");
    // Four completion handlers are registered when the video ends, yet only one ball may appear,
    // and afterwards none of the handlers is left.
    EXPECT_EQ(rg::CurrentScene().CountWithTag(Tags::Bola), 1);
    EXPECT_EQ(Video().OnAdCompleted.Count(), 0);
}

TEST_F(AdsContinue, EverySceneLoadInitialisesTheSdkWithTheSettingsAndRequestsOneBanner) {
    Start("joc");
    Frames(2);
    EXPECT_EQ(Log().front(), std::string("init ") + kApp);
    EXPECT_EQ(Count(std::string("rewarded-load ") + kRewarded), 1);
    EXPECT_EQ(Count(std::string("banner-load ") + kBanner), 1) << "a game asks at once";
    Frames(1);
    EXPECT_TRUE(rg::AdsSdk::Instance().BannerVisible());
    // The 320 x 50 banner is drawn at three times its size, 960 x 150, with 60 left free on its
    // left; y 0 is the bottom edge.
    EXPECT_EQ(rg::AdsSdk::Instance().BannerRect(), (rg::AdRect{60, 0, 960, 150})) << "320 x 50, bottom, centred";

    cj().MainMenu();
    Frames(2);
    EXPECT_EQ(Count(std::string("init ") + kApp), 2);
    // Two frames and 4.8 s stay just under the menu's 5 s wait; the 0.3 s further down passes it,
    // and the second banner request appears.
    Run("seconds 4.8");
    EXPECT_EQ(Count(std::string("banner-load ") + kBanner), 1) << "the menu waits 5 s";
    EXPECT_TRUE(rg::AdsSdk::Instance().BannerVisible()) << "a shown banner stays after its scene";
    Run("seconds 0.3");
    EXPECT_EQ(Count(std::string("banner-load ") + kBanner), 2);
    EXPECT_EQ(Count(std::string("banner-shown ") + kBanner), 2);
}

TEST_F(AdsContinue, WithoutIdentifiersTheGameGoesOnWithoutAds) {
    settings = "[leaderboard]\nbase_url = \"http://127.0.0.1:9/lb/\"\n";
    // Created before Start so that messages from the very first scene load are caught too.
    LogCapture log;
    Start("joc");
    Frames(3);
    EXPECT_EQ(Log().front(), "not-configured");
    EXPECT_FALSE(rg::AdsSdk::Instance().BannerVisible());
    LoseTheGame();
    Run("click BtnContinuarVideo");
    EXPECT_FALSE(Video().Showing());
    EXPECT_EQ(State()["estat"], "JocAcabat");
    // Advertising that is not configured is no fault: no warning or error about it at any load.
    for (const std::string& message : log.messages) {
        // Only messages about ads fail the test; other warnings the game logs are let through.
        EXPECT_EQ(message.find("Ads "), std::string::npos) << message;
        EXPECT_EQ(message.find("ad unit"), std::string::npos) << message;
    }
}

}  // namespace
