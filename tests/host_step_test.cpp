// The host step that the window and the page both run, driven headless: a game played to its
// game over, its replay watched to the game's end and a moment after (not through the minutes on
// the game-over screen), played again, then left for a new run at the main menu; a verified
// entry asked for at start (the page's ?watch=ID) watched once the board answers; the day's game
// asked for at start (?daily=1) played once, not again by the run after a watch.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "FakeVerifiedService.h"
#include "LogCapture.h"
#include "app/host/Host.h"
#include "app/replay/ReplayPlayback.h"
#include "app/replay/ReplayVerification.h"
#include "app/replay/ReplayWatch.h"
#include "app/runtime/GameRuntime.h"
#include "game/ControladorJoc.h"
#include "platform/Facades.h"
#include "platform/ads/AdsSdk.h"
#include "platform/ui/UiComponents.h"
#include "platform/window/Letterbox.h"
#include "replay/ReplayFile.h"
#include "scene/SceneIndex.h"
#include "scores/VerifiedBoard.h"

namespace {

// Loop bounds below are written as 60 * seconds, so 60 * 20 steps of this length make twenty
// seconds of host time.
constexpr float kFrame = 1.0f / 60;

// The fixture prepares only files and options. Each test creates the host itself, because some
// first rewrite settings.toml or change the options, and a test that needs a second host resets
// the first one before.
class HostStep : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time apart. Tests within one
        // process share the path, so it is emptied before each of them.
        dir = std::filesystem::temp_directory_path() / ("rollguard-host-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "prefs.json") << R"({"NoEsLaPrimeraPartida":1})";
        // A loopback address, so requests to this base stay on the machine. Tests that need a
        // board's answers rewrite the file and plug in the fake service.
        std::ofstream(dir / "settings.toml") << "[leaderboard]\nbase_url = \"http://127.0.0.1:9/lb/\"\n";
        options.headless = true;
        options.seed = 17;
        options.mode = "joc";
        options.lang = "ca";
        options.prefsFile = (dir / "prefs.json").string();
        options.settingsFile = (dir / "settings.toml").string();
        options.canWatchLastGame = true;
        options.verifiedBoard = false;
    }
    void TearDown() override {
        // The host goes before the directory, since it was given paths to the preferences and
        // settings inside it. Left to the member's own destruction, it would outlive them.
        host.reset();
        std::filesystem::remove_all(dir);
    }

    // Looks the controller up in the scene on each call, so it still answers for the right run
    // after the host has replaced one run with another. It needs a scene that has a controller.
    ControladorJoc::Estat Estat() { return ControladorJoc::OfScene()->estat; }
    // Steps the untouched game until it is over, for at most five minutes of play.
    void PlayUntilTheBallIsLost() {
        // Reaching the limit of 18000 steps ends the loop without a failure, so callers assert
        // JocAcabat right afterwards.
        for (int i = 0; i < 60 * 300 && Estat() != ControladorJoc::Estat::JocAcabat; ++i) host->Step(kFrame);
    }
    // A tap as the window feeds it: down before one step, up before the next.
    HostFrame TapAt(float x, float y) {
        // Press and release go to separate steps, so that a step sees the pointer down before it
        // comes up. The frame returned is that of the release, the step in which a tapped button
        // can change what the host runs.
        rg::Input::PointerDown(x, y);
        host->Step(kFrame);
        rg::Input::PointerUp();
        return host->Step(kFrame);
    }
    HostFrame TapControl(const std::string& name) {
        // Needs a watch in progress. The rectangle is copied before the tap, because tapping
        // "leave" ends the watch and its overlay with it.
        const rg::UiRect r =
            host->Watching()->Overlay().Control(name)->gameObject().GetComponent<rg::RectTransform>()->rect;
        return TapAt(r.CenterX(), r.CenterY());
    }

    std::filesystem::path dir;
    AppOptions options;
    std::unique_ptr<Host> host;
};

// One host goes through play, watch, replay and menu in turn, and each part starts from the state
// the one before it left, so the order of the blocks matters.
TEST_F(HostStep, PlaysWatchesTheGameToItsEndAndGoesBackToTheMenu) {
    std::string error;
    host = Host::Play(options, error);
    ASSERT_TRUE(host) << error;

    // Play: a stall in play is capped; the game ends on its own once the ball is lost.
    HostFrame frame = host->Step(10);
    EXPECT_EQ(frame.game, &host->Playing()->Engine().GetScene());
    EXPECT_EQ(frame.overlay, nullptr);
    // The ten-second step must have been recorded at the cap itself. The two checks hold it from
    // both sides: not above kMaxPlayFrame and less than 0.0001 s under it.
    const float stalled = host->Playing()->Recorder().Current().frames.back().dt;
    EXPECT_LE(stalled, RealTimeLedger::kMaxPlayFrame);
    EXPECT_GT(stalled, RealTimeLedger::kMaxPlayFrame - 1e-4f);
    PlayUntilTheBallIsLost();
    ASSERT_EQ(Estat(), ControladorJoc::Estat::JocAcabat);
    // Read at the moment of game over. The watch must later report this same total, although its
    // recording also holds the twenty seconds that follow.
    const int gameMs = host->Playing()->GameMilliseconds();
    for (int i = 0; i < 60 * 20; ++i) host->Step(kFrame);  // 20 s on the game-over screen
    // Read before the click, since the step that handles the click ends the run and Playing() is
    // null from then on.
    const size_t recorded = host->Playing()->Recorder().Current().frames.size();

    // Watch: the game-over screen's Replay.
    rg::Input::Click(SceneIndex::Find()->Object("BtnVeureRepeticio")->Id());
    EXPECT_EQ(host->Step(kFrame).game, nullptr) << "the watch's runtime has had no frame yet";
    ASSERT_NE(host->Watching(), nullptr);
    EXPECT_EQ(host->Playing(), nullptr);
    // This reference stays good through the replay tap, which restarts the same watch object, but
    // must not be used once "leave" has been tapped.
    ReplayWatch& watch = *host->Watching();
    frame = host->Step(kFrame);
    EXPECT_EQ(frame.game, &watch.Runtime().Engine().GetScene());
    EXPECT_EQ(frame.overlay, &watch.Overlay().GetScene());
    EXPECT_EQ(watch.Progress().totalMs, gameMs);
    // The count starts at 1 because the watch has already had one step above. An overAt of 0 means
    // that the game over has not been seen yet.
    int steps = 1, overAt = 0;
    for (; steps < 60 * 300 && !watch.Ended(); ++steps) {
        host->Step(kFrame);
        if (!overAt && watch.Runtime().GameOver()) overAt = steps;
    }
    ASSERT_TRUE(watch.Ended());
    EXPECT_EQ(watch.Progress().playedMs, gameMs);
    EXPECT_TRUE(watch.Progress().ended);
    EXPECT_LT(steps * kFrame, gameMs / 1000.0 + ReplayWatch::kMomentAfterEnd + 1) << "not the game-over screen";
    // With the game over seen at step 600 and the loop left with steps at 780, the difference is
    // 180 steps, or 3 s. The tolerance of 0.1 s allows six steps either way.
    EXPECT_NEAR((steps - overAt) * kFrame, ReplayWatch::kMomentAfterEnd, 0.1) << "a moment after the end";
    // The recording holds 1200 frames from the game-over screen. Playing at least 900 fewer than
    // recorded shows that most of that wait was left out.
    EXPECT_LT(watch.Pace().FramesPlayed(), recorded - 60 * 15);
    EXPECT_TRUE(watch.Overlay().Control("replay")->gameObject().ActiveInHierarchy());
    // The label is read from the button's first child, so the order of the children in the overlay
    // matters here. The expected word follows from the "ca" set in the options.
    EXPECT_EQ(watch.Overlay().Control("close")->gameObject().transform.Children()[0]->GetComponent<rg::Text>()->text,
              "Tanca")
        << "in the game's language";

    // Replay: from the start again, in the same watch.
    TapControl("replay");
    ASSERT_EQ(host->Watching(), &watch);
    EXPECT_FALSE(watch.Ended());
    // The tap itself takes two steps, about 33 ms, so a replay that has really gone back to the
    // start is still well under 100 ms.
    EXPECT_LT(watch.Progress().playedMs, 100);
    for (int i = 0; i < 60; ++i) host->Step(kFrame);
    EXPECT_GT(watch.Progress().playedMs, 500);

    // Back to the menu: a new run.
    const uint64_t runs = host->Runs();
    frame = TapControl("leave");
    EXPECT_EQ(host->Watching(), nullptr);
    ASSERT_NE(host->Playing(), nullptr);
    EXPECT_EQ(host->Runs(), runs + 1);
    // The release step has already swapped the watch for a new run, but that run has had no frame,
    // so there is no game scene to show until the next step.
    EXPECT_EQ(frame.game, nullptr);
    frame = host->Step(kFrame);
    EXPECT_EQ(frame.game, &host->Playing()->Engine().GetScene());
    EXPECT_EQ(frame.overlay, nullptr);
    // The options still say "joc", so this also shows that the run after a watch opens at the menu
    // and not in the mode the host was started with.
    EXPECT_EQ(Estat(), ControladorJoc::Estat::MenuPrincipal);
    EXPECT_FALSE(host->Ended());
}

TEST_F(HostStep, AReplayWatchedOnItsOwnFindsItsGamesTimeAndLeavingItEndsTheRun) {
    std::string error;
    host = Host::Play(options, error);
    ASSERT_TRUE(host) << error;
    PlayUntilTheBallIsLost();
    ASSERT_EQ(Estat(), ControladorJoc::Estat::JocAcabat);
    const int gameMs = host->Playing()->GameMilliseconds();
    for (int i = 0; i < 60 * 5; ++i) host->Step(kFrame);
    // A copy, because the recorder goes away with the host on the next line. It is then moved into
    // the watch.
    rg::replay::Replay game = host->Playing()->Recorder().Current();
    host.reset();

    // No such file is written by this test; the replay is handed to Host::Watch directly.
    options.replayFile = "game.rgr";
    host = Host::Watch(options, std::move(game), error);
    ASSERT_TRUE(host) << error;
    EXPECT_EQ(host->Playing(), nullptr);
    EXPECT_EQ(host->Watching()->Progress().totalMs, gameMs) << "found by playing it through beforehand";
    EXPECT_EQ(host->Watching()->Progress().playedMs, 0);
    host->Step(kFrame);
    // Back is queued here and acted on by the next step. In the test above, leaving led to a new
    // run; this host was started from a replay alone, so leaving ends it.
    rg::Input::PressBack();
    host->Step(kFrame);
    EXPECT_EQ(host->Watching(), nullptr);
    EXPECT_EQ(host->Playing(), nullptr) << "no game to go back to";
    EXPECT_TRUE(host->Ended());
}

// The frames of a page on a loaded machine: mostly short, some over the cap, stalls while the
// game is paused and on the game-over screen. The replay the game sends, played again as the
// verifying service plays it, ends at the very time the player's game showed.
TEST_F(HostStep, AGameInTheFramesOfALoadedPageVerifiesAtItsOwnTime) {
    // The game's own seed stays the same in all six rounds; only the frame lengths and pauses
    // differ. The standard leaves the distributions' algorithms open, so another standard library
    // may give other frames for the same seed.
    for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        std::string error;
        host = Host::Play(options, error);
        ASSERT_TRUE(host) << error;
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> shortFrame(1.0f / 60, 0.12f), longFrame(0.2f, 0.9f), stall(0.5f, 4.0f);
        std::bernoulli_distribution isLong(0.15), pauses(0.01);
        const auto loadedFrame = [&] { return isLong(random) ? longFrame(random) : shortFrame(random); };
        for (int i = 0; i < 20000 && Estat() != ControladorJoc::Estat::JocAcabat; ++i) {
            // The pause is drawn only while the game is being played, so the sequence of random
            // numbers depends on the game's state as well as on the seed.
            if (Estat() == ControladorJoc::Estat::Jugant && pauses(random)) {
                // The first step takes in the lost focus, the stall then passes while the game is
                // paused, and the Back press is handled by the ordinary step after this block.
                rg::Input::LoseFocus();  // the page hidden
                host->Step(loadedFrame());
                host->Step(stall(random));
                rg::Input::PressBack();  // and the game goes on
            }
            host->Step(loadedFrame());
        }
        ASSERT_EQ(Estat(), ControladorJoc::Estat::JocAcabat) << "seed " << seed;
        // Steps 0, 5, 10 and 15 are stalls, the first right after the game over. None of this time
        // may show up in the verified time.
        for (int i = 0; i < 20; ++i) host->Step(i % 5 ? loadedFrame() : stall(random));
        const int shownMs = host->Playing()->GameMilliseconds();
        // Going through the encoded bytes puts the file format under test too: whatever is lost in
        // encoding would make the verified play differ.
        const std::vector<uint8_t> sent = rg::replay::Encode(host->Playing()->Recorder().Current());
        host.reset();

        std::optional<rg::replay::Replay> game = rg::replay::Decode(sent, error);
        ASSERT_TRUE(game) << error;
        std::unique_ptr<ReplayPlayer> player = ReplayPlayer::Create(options, std::move(*game), error);
        ASSERT_TRUE(player) << error;
        const VerifiedPlay verified = PlayVerifying(*player);
        EXPECT_EQ(verified.refusal, "") << "seed " << seed;
        EXPECT_EQ(verified.dump.value("estat", ""), "JocAcabat") << "seed " << seed;
        // The default of -1 makes a dump without the key fail the comparison.
        EXPECT_EQ(verified.dump.value("tempsJocMs", -1), shownMs) << "seed " << seed;
    }
}

// A rectangle of reference pixels as drawn in `picture`: drawable pixels, origin bottom-left.
struct Drawn {
    std::string what;
    // The lower-left corner, then the upper-right one.
    float x0, y0, x1, y1;
};
Drawn DrawnIn(const rg::PixelRect& picture, const rg::UiRect& r, std::string what) {
    // Each axis has its own scale. In a picture half the reference width placed at x 100, a
    // rectangle at x 200 with width 50 spans 200 to 225.
    const float sx = static_cast<float>(picture.w) / rg::kReferenceWidth;
    const float sy = static_cast<float>(picture.h) / rg::kReferenceHeight;
    return {std::move(what), picture.x + r.x * sx, picture.y + r.y * sy, picture.x + (r.x + r.w) * sx,
            picture.y + (r.y + r.h) * sy};
}
// The comparisons are strict, so rectangles that only share an edge, such as 0 to 10 and 10 to 20,
// do not overlap. The band and the picture above it may therefore touch.
bool Overlap(const Drawn& a, const Drawn& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }

// While a game is watched, the replay's controls have a band of their own under the game's
// picture: none covers the game's banner, a bonus wheel or a HUD text, in the window's picture
// and at the page's phone size, playing or ended.
TEST_F(HostStep, TheReplayControlsTakeABandOfTheirOwnUnderTheGamesBannerWheelsAndHud) {
    // This replaces the whole file, so the leaderboard section is repeated next to the ads
    // section. It has to be written before Host::Play is given the path.
    std::ofstream(dir / "settings.toml") << "[leaderboard]\nbase_url = \"http://127.0.0.1:9/lb/\"\n"
                                            "[ads]\napp_id = \"ca-app-pub-0000000000000000~0000000000\"\n"
                                            "banner_id = \"ca-app-pub-0000000000000000/0000000001\"\n";
    std::string error;
    host = Host::Play(options, error);
    ASSERT_TRUE(host) << error;
    PlayUntilTheBallIsLost();
    ASSERT_EQ(Estat(), ControladorJoc::Estat::JocAcabat);
    rg::replay::Replay game = host->Playing()->Recorder().Current();
    host.reset();
    options.replayFile = "game.rgr";
    host = Host::Watch(options, std::move(game), error);
    ASSERT_TRUE(host) << error;
    for (int i = 0; i < 30; ++i) host->Step(kFrame);
    const HostFrame frame = host->Shown();
    ASSERT_TRUE(rg::AdsSdk::Instance().BannerVisible()) << "the watched game shows its banner";

    // The game's elements, in reference pixels of the game's own picture.
    std::vector<std::pair<std::string, rg::UiRect>> seen;
    const rg::AdRect banner = rg::AdsSdk::Instance().BannerRect();
    seen.push_back({"the banner", {banner.x, banner.y, banner.w, banner.h}});
    const SceneIndex& index = *SceneIndex::Find();
    for (const char* wheel : {"RodaTempsBonusCubsIlimitats", "RodaTempsBonusBarreres", "RodaTempsBonusPlujaCubs",
                              "RodaTempsBonusAlentir", "RodaTempsBonusCubsIrrompibles"})
        seen.push_back({wheel, index.Object(wheel)->GetComponent<rg::RectTransform>()->rect});
    std::vector<rg::Text*> hudTexts;
    index.Object("UIPartida")->GetComponentsInChildren(hudTexts);
    // Guards against an empty or nearly empty list, with which the overlap checks below would pass
    // without comparing much.
    ASSERT_GT(hudTexts.size(), 10u);
    for (const rg::Text* text : hudTexts)
        seen.push_back({text->gameObject().name, text->gameObject().GetComponent<rg::RectTransform>()->rect});

    ReplayOverlay& overlay = host->Watching()->Overlay();
    // Two sizes of the same 9:16 shape and one wider than tall, where the picture's offset inside
    // the drawable counts as well.
    const struct { int w, h; } sizes[] = {{540, 960}, {720, 1280}, {1280, 960}};
    for (const auto& size : sizes) {
        const rg::PixelRect picture = rg::Letterbox(size.w, size.h);
        // The game's elements are placed in this smaller picture and the overlay's in the full
        // one, so the two sets of reference rectangles must be mapped separately before they are
        // compared.
        const rg::PixelRect gamePicture = rg::PictureAboveBand(picture, frame.overlayBand);
        EXPECT_LT(gamePicture.h, picture.h);
        for (const auto& element : overlay.GetScene().Objects()) {  // the band, its labels, bar and buttons
            const auto* rt = element->GetComponent<rg::RectTransform>();
            if (!rt) continue;
            const Drawn c = DrawnIn(picture, rt->rect, element->name);
            // Elements are not filtered by whether they are active, so the comparison does not
            // depend on what happens to be showing at this moment.
            for (const auto& [what, rect] : seen) {
                const Drawn g = DrawnIn(gamePicture, rect, what);
                EXPECT_FALSE(Overlap(c, g)) << size.w << "x" << size.h << ": " << c.what << " over " << g.what;
            }
        }
    }
}

TEST_F(HostStep, AnEntryAskedForIsWatchedOnceTheVerifiedBoardAnswersAndOnlyOnce) {
    std::string error;
    host = Host::Play(options, error);
    ASSERT_TRUE(host) << error;
    PlayUntilTheBallIsLost();
    ASSERT_EQ(Estat(), ControladorJoc::Estat::JocAcabat);
    const int gameMs = host->Playing()->GameMilliseconds();
    for (int i = 0; i < 60 * 5; ++i) host->Step(kFrame);
    const rg::replay::Replay game = host->Playing()->Recorder().Current();
    const std::vector<uint8_t> bytes = rg::replay::Encode(game);
    host.reset();

    FakeVerifiedService service;
    // Only the first entry has a replay in the service. The second case asks for an id that is not
    // there.
    service.replays["00000000000000aa"] = std::string(bytes.begin(), bytes.end());
    std::ofstream(dir / "settings.toml") << "[leaderboard]\nbase_url = \"" << FakeVerifiedService::kPeerBase << "\"\n";
    options.mode = "menu";
    options.verifiedBoard = true;
    const struct {
        const char* entry;
        bool watched;
    } cases[] = {{"00000000000000aa", true}, {"00000000000000ee", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        const std::string route = std::string("GET entries/") + c.entry + "/replay";
        options.watchEntry = c.entry;
        // A fresh capture for each case, so the last message checked below belongs to this host's
        // run.
        LogCapture log;
        host = Host::Play(options, error);
        ASSERT_TRUE(host) << error;
        // Set after Host::Play and before the first step, so that the request for the entry
        // reaches the fake.
        rg::Application::Get().http = &service;
        for (int i = 0; i < 60 && !host->Watching(); ++i) host->Step(kFrame);
        // The service is shared by both cases, but each has its own route, so the counts do not
        // add up. For the missing entry the loop runs its full 60 steps, which would show a
        // repeated request.
        EXPECT_EQ(service.Count(route), 1u) << "asked for once, also when it cannot be had";
        if (!c.watched) {
            EXPECT_EQ(host->Watching(), nullptr);
            EXPECT_EQ(Estat(), ControladorJoc::Estat::MenuPrincipal) << "the menu goes on";
            ASSERT_FALSE(log.messages.empty());
            // rfind with position 0 can match only at the start, so this checks the message's
            // prefix and leaves the reason after it open.
            EXPECT_EQ(log.messages.back().rfind("verified board: the replay cannot be watched", 0), 0u)
                << log.messages.back();
            host.reset();
            continue;
        }
        ASSERT_NE(host->Watching(), nullptr) << "the entry is watched as soon as it has come";
        EXPECT_EQ(host->Watching()->Progress().totalMs, gameMs) << "found by playing it through beforehand";
        EXPECT_EQ(host->Watching()->Runtime().Recorder().Current().header.seed, game.header.seed);
        host->Step(kFrame);
        rg::Input::PressBack();
        host->Step(kFrame);
        EXPECT_EQ(host->Watching(), nullptr);
        EXPECT_NE(host->Playing(), nullptr) << "leaving the watch starts the game at its menu";
        host.reset();
    }
}

TEST_F(HostStep, TheDaysGameAskedForAtStartIsPlayedOnceAndNotAgainAfterAWatch) {
    FakeVerifiedService service;
    std::ofstream(dir / "settings.toml") << "[leaderboard]\nbase_url = \"" << FakeVerifiedService::kPeerBase << "\"\n";
    options.mode = "menu";
    options.verifiedBoard = true;
    options.daily = true;
    std::string error;
    host = Host::Play(options, error);
    ASSERT_TRUE(host) << error;
    rg::Application::Get().http = &service;
    // The mode is "menu" and nothing is tapped, so reaching Jugant means the day's game was
    // started by the option alone.
    for (int i = 0; i < 60 && Estat() != ControladorJoc::Estat::Jugant; ++i) host->Step(kFrame);
    ASSERT_EQ(Estat(), ControladorJoc::Estat::Jugant);
    // The seed must come from the service's day, not from the 17 in the fixture's options.
    EXPECT_EQ(host->Playing()->Recorder().Current().header.seed, service.daySeed);
    PlayUntilTheBallIsLost();
    ASSERT_EQ(Estat(), ControladorJoc::Estat::JocAcabat);
    // Kept as a baseline: after the watch the count must not have grown.
    const size_t asked = service.Count("POST tickets?board=daily");

    rg::Input::Click(SceneIndex::Find()->Object("BtnVeureRepeticio")->Id());
    host->Step(kFrame);
    ASSERT_NE(host->Watching(), nullptr);
    // Gives the watch a frame of its own before Back is pressed.
    host->Step(kFrame);
    rg::Input::PressBack();
    host->Step(kFrame);
    ASSERT_NE(host->Playing(), nullptr);
    // The run after the watch is a new one, so the fake is plugged in again. Otherwise a second
    // ticket request might go elsewhere and the unchanged count would prove nothing.
    rg::Application::Get().http = &service;
    for (int i = 0; i < 10; ++i) host->Step(kFrame);
    EXPECT_EQ(Estat(), ControladorJoc::Estat::MenuPrincipal) << "the run after the watch stays at the menu";
    EXPECT_EQ(service.Count("POST tickets?board=daily"), asked);
}

}  // namespace
