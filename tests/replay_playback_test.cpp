// Watching a replay: the pace turns the viewer's time into recorded frames at 1x, 2x or 4x, or
// none while paused; the controls drawn over the game and the viewer's keys change it; a game
// watched with pauses and speed changes ends in the same state as the recorded game did at its
// game over; the game-over screen offers the replay only where it can be watched.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "GameFixture.h"
#include "app/replay/ReplayOverlay.h"
#include "app/replay/ReplayPace.h"
#include "app/replay/ReplayPlayback.h"
#include "app/replay/ReplayWatch.h"
#include "platform/Facades.h"
#include "platform/input/FrameInput.h"
#include "platform/ui/UiComponents.h"
#include "scene/SceneIndex.h"
#include "scene/Screens.h"

namespace {

// Exercises replay watching in three layers. ReplayPace turns the viewer's seconds into a count of
// recorded frames to play, ReplayOverlay turns taps and keys into changes of that pace or a
// command for its caller, and ReplayPlayer and ReplayWatch run the game from the recording. The
// last tests play a live game, take its recording, release that game and only then start the
// playback, comparing final state and time. Most steps use this same frame length for recording
// and viewer, so 1x means one frame for one.
constexpr float kFrame = 1.0f / 60;

// Makes a recording in which only the frame times matter: 600 frames of the default length are ten
// seconds.
rg::replay::Replay FramesOf(int count, float dt = kFrame) {
    rg::replay::Replay r;
    r.frames.resize(static_cast<size_t>(count));
    for (rg::replay::Frame& f : r.frames) f.dt = dt;
    return r;
}

rg::FrameInput Typed(const std::string& text) {
    rg::FrameInput in;
    in.typed = {text};
    return in;
}

TEST(ReplayPace, ViewerTimeBecomesRecordedFramesAtTheChosenSpeed) {
    struct Case {
        const char* what;
        int speed;
        bool paused;
        float viewerSeconds;
        size_t frames;
    };
    // At 2x, one viewer frame of 1/60 s covers two recorded frames; at 1x, half of one covers
    // none. The stall asks for 5 s at 4x, which is 20 s or 1200 recorded frames, and gets the most
    // a step may play.
    const Case cases[] = {
        {"1x: a window frame per recorded frame", 1, false, kFrame, 1},
        {"2x", 2, false, kFrame, 2},
        {"4x", 4, false, kFrame, 4},
        {"half a frame is not yet due", 1, false, kFrame / 2, 0},
        {"paused", 1, true, 1.0f, 0},
        {"a stall is let go beyond the most frames a step plays", 4, false, 5.0f, ReplayPace::kMaxFramesPerStep},
        {"no viewer time", 4, false, 0.0f, 0},
        {"time that is not a number", 2, false, std::nanf(""), 0},
    };
    for (const Case& c : cases) {
        ReplayPace pace(FramesOf(600));
        pace.SetSpeed(c.speed);
        if (c.paused) pace.TogglePause();
        EXPECT_EQ(pace.Advance(c.viewerSeconds), c.frames) << c.what;
        EXPECT_EQ(pace.FramesPlayed(), c.frames) << c.what;
        // A step of no time plays only what earlier steps left over. For the stall, zero shows
        // that the excess was dropped instead of kept for later; for the time that is not a
        // number, that it left nothing behind in the sum.
        EXPECT_EQ(pace.Advance(0), 0u) << c.what << ": nothing left owed";
    }
}

TEST(ReplayPace, PlaysToTheEndOnceAndKeepsItsSpeedChoices) {
    ReplayPace pace(FramesOf(10));
    pace.SetSpeed(3);
    // An unsupported speed is ignored, not rounded to a neighbour, so the starting speed of 1
    // remains.
    EXPECT_EQ(pace.Speed(), 1) << "only 1, 2 and 4";
    pace.SetSpeed(4);
    size_t played = 0;
    // At 4x the steps give 4, 4 and then the 2 that are left; the remaining calls must give 0
    // instead of running past the end.
    for (int i = 0; i < 10; ++i) played += pace.Advance(kFrame);
    EXPECT_EQ(played, 10u);
    EXPECT_TRUE(pace.Ended());
    EXPECT_EQ(pace.Advance(1.0f), 0u);

    pace.Rewind();
    EXPECT_EQ(pace.FramesPlayed(), 0u);
    EXPECT_EQ(pace.Speed(), 4) << "the speed chosen stays";
    // Four frames from a single step show that the speed kept by Rewind is in effect as well as
    // reported.
    EXPECT_EQ(pace.Advance(kFrame), 4u);

    ReplayPace empty(FramesOf(0));
    // With no frames there is nothing to play, so the end is reached before any call to Advance.
    EXPECT_TRUE(empty.Ended());

    rg::replay::Replay stalled = FramesOf(3);
    stalled.frames[1].dt = 10;  // a frozen frame that paid the time a stall in play owed
    ReplayPace still(stalled);
    played = 0;
    // Thirty steps are half a second at 1x. Taken at its recorded 10 s, the middle frame would
    // hold up the last one far beyond that.
    for (int i = 0; i < 30; ++i) played += still.Advance(kFrame);
    EXPECT_EQ(played, 3u) << "half a second shows it: it lasts no longer than a frame in play";
}

TEST(ReplayPace, EndsAfterTheRecordedTimeAskedForOrAtTheLastFrame) {
    const struct {
        const char* what;
        double seconds;
        size_t framesLeft;
    } cases[] = {
        {"a moment of 1.5 s", 1.5, 90},
        {"at once", 0, 0},
        {"longer than the recording", 60, 100},
    };
    for (const auto& c : cases) {
        ReplayPace pace(FramesOf(110));
        pace.SetSpeed(4);
        // The count 10 / 4 + 1 is 3 in whole numbers, and three steps of four frames make the 12.
        for (int i = 0; i < 10 / 4 + 1; ++i) pace.Advance(kFrame);  // 12 frames played
        const size_t before = pace.FramesPlayed();
        // The time counts from the current position and in recorded seconds, not the viewer's: 1.5
        // s are 90 frames even at 4x. Since 90 is not a multiple of 4, the last step has to stop
        // after 2 frames.
        pace.EndAfter(c.seconds);
        size_t played = 0;
        // With 0 seconds the pace has already ended and the loop does not run. The limit of 1000
        // steps keeps a pace that never ends from hanging the test.
        for (int i = 0; i < 1000 && !pace.Ended(); ++i) played += pace.Advance(kFrame);
        EXPECT_TRUE(pace.Ended()) << c.what;
        // After 12 of 110 frames 98 are left, so the request for 60 s ends there and not at the
        // 100 in the table.
        EXPECT_EQ(played, std::min(c.framesLeft, 110 - before)) << c.what;
    }
}

TEST(ReplayPace, SpaceAndDigitsAreCommandsAndTheBackKeyLeaves) {
    ReplayPace pace(FramesOf(60));
    // The result tells whether the viewer wants to leave; pausing and changing speed return false.
    EXPECT_FALSE(pace.HandleKeys(Typed(" ")));
    EXPECT_TRUE(pace.Paused());
    EXPECT_FALSE(pace.HandleKeys(Typed("4")));
    EXPECT_EQ(pace.Speed(), 4);
    EXPECT_FALSE(pace.HandleKeys(Typed("7a")));
    EXPECT_EQ(pace.Speed(), 4);
    // The characters of one text are separate commands: the 2 sets the speed and the space then
    // ends the pause made above.
    EXPECT_FALSE(pace.HandleKeys(Typed("2 ")));
    EXPECT_EQ(pace.Speed(), 2);
    EXPECT_FALSE(pace.Paused());
    rg::FrameInput back;
    back.back = true;
    EXPECT_TRUE(pace.HandleKeys(back));
}

// A tap on a control: the pointer goes down over it in one window frame and up in the next; what
// the viewer asked for.
ReplayOverlay::Command Tap(ReplayOverlay& overlay, const std::string& name) {
    rg::Button* button = overlay.Control(name);
    EXPECT_NE(button, nullptr) << name;
    // EXPECT_NE reports a missing control but lets the function go on, so the pointer is checked
    // again before its use.
    if (!button) return ReplayOverlay::Command::None;
    const rg::UiRect r = button->gameObject().GetComponent<rg::RectTransform>()->rect;
    rg::FrameInput down;
    down.pointer = {r.CenterX(), r.CenterY()};
    down.held = down.wentDown = true;
    rg::FrameInput up;
    up.pointer = down.pointer;
    up.wentUp = true;
    // The press has to be handled before the release, hence two statements; as arguments of one
    // call their order would not be fixed.
    const ReplayOverlay::Command first = overlay.HandleInput(down);
    const ReplayOverlay::Command second = overlay.HandleInput(up);
    // A command given on release wins over one given on press, so the caller sees it whichever of
    // the two produced it.
    return second != ReplayOverlay::Command::None ? second : first;
}

TEST(ReplayOverlay, ControlsChangeThePaceAndShowItWithoutTouchingTheGamesInput) {
    ReplayPace pace(FramesOf(3600));
    ReplayOverlay overlay(pace);
    rg::Input::Current() = {};
    // The current input is shared by the whole program. The marker 77 would be gone if the overlay
    // wrote the viewer's taps there, where the game reads its own.
    rg::Input::Current().clickObject = 77;  // the game's input of its frame

    EXPECT_EQ(Tap(overlay, "2x"), ReplayOverlay::Command::None);
    EXPECT_EQ(pace.Speed(), 2);
    // The colours are checked after a Refresh, which is what brings the controls in line with the
    // pace.
    overlay.Refresh({});
    EXPECT_EQ(overlay.Control("2x")->gameObject().GetComponent<rg::Image>()->color, Style::Primary);
    EXPECT_EQ(overlay.Control("1x")->gameObject().GetComponent<rg::Image>()->color, Style::Secondary);
    EXPECT_EQ(Tap(overlay, "pause"), ReplayOverlay::Command::None);
    EXPECT_TRUE(pace.Paused());
    EXPECT_EQ(rg::Input::Current().clickObject, 77u);

    // 45 s played of 60 s give the text 0:45.0 / 1:00.0 and a bar filled to 45000 / 60000, or
    // 0.75.
    overlay.Refresh({45'000, 60'000, false});
    bool shown = false;
    for (const auto& o : overlay.GetScene().Objects())
        if (const auto* text = o->GetComponent<rg::Text>(); text && text->text == "0:45.0 / 1:00.0") shown = true;
    EXPECT_TRUE(shown) << "the played and the whole time of the game";
    for (const auto& o : overlay.GetScene().Objects())
        if (o->name == "ReplayProgress") {
            EXPECT_FLOAT_EQ(o->GetComponent<rg::Image>()->fillAmount, 0.75f);
        }

    EXPECT_EQ(Tap(overlay, "leave"), ReplayOverlay::Command::Leave);
    const struct {
        int ms;
        const char* shown;
    } clocks[] = {{35'200, "0:35.2"}, {35'299, "0:35.2"}, {3'599'900, "59:59.9"}, {-1, "0:00.0"}, {600'000, "10:00.0"}};
    // The clock cuts off below a tenth instead of rounding: 35299 ms still shows 0:35.2. Minutes
    // have no leading zero, and a negative time shows as zero.
    for (const auto& c : clocks) EXPECT_EQ(ReplayOverlay::Clock(c.ms), c.shown);
}

TEST(ReplayOverlay, TheEndedStateOffersReplayAndCloseInsteadOfThePlaybackControls) {
    ReplayPace pace(FramesOf(60));
    ReplayOverlay overlay(pace, {"Repetici\u00F3", "Tanca"});
    // Asks for visibility through the parents, so a control counts as hidden also when the group
    // that holds it is switched off.
    auto visible = [&](const char* name) { return overlay.Control(name)->gameObject().ActiveInHierarchy(); };
    // The order matters beyond the loop: the ended state comes last, and the taps further down
    // rely on it.
    for (const bool ended : {false, true}) {
        overlay.Refresh({ended ? 35'200 : 1'000, 35'200, ended});
        for (const char* name : {"pause", "1x", "2x", "4x", "leave"}) EXPECT_EQ(visible(name), !ended) << name;
        for (const char* name : {"replay", "close"}) EXPECT_EQ(visible(name), ended) << name;
    }
    EXPECT_EQ(overlay.Control("replay")->gameObject().transform.Children()[0]->GetComponent<rg::Text>()->text,
              "\u21BB Repetici\u00F3");
    EXPECT_EQ(Tap(overlay, "replay"), ReplayOverlay::Command::Replay);
    // The same key pauses during playback, so the overlay must choose its meaning by the state
    // last given to Refresh.
    EXPECT_EQ(overlay.HandleInput(Typed(" ")), ReplayOverlay::Command::Replay) << "Space plays it again";
    // Close gives the same command as the leave control it replaces, so the caller handles a
    // single way out.
    EXPECT_EQ(Tap(overlay, "close"), ReplayOverlay::Command::Leave);
}

class ReplayWatching : public GameFixture {
protected:
    // Plays a game to its game over and a few frames of the game-over screen; the dump of the
    // game-over frame.
    nlohmann::json PlayToGameOver() {
        Run("tap-cell 2 3\nframes 30\ntap-cell 6 6\n");
        // The limit of 7200 frames, two minutes at 60 a second, stops a game that does not end;
        // the check after the loop then fails.
        for (int i = 0; i < 60 * 120 && cj().estat != ControladorJoc::Estat::JocAcabat; ++i) Frames(1);
        EXPECT_EQ(cj().estat, ControladorJoc::Estat::JocAcabat);
        // Taken before the extra frames, because the recording kept for watching stops at this
        // frame and its end is compared with this state.
        nlohmann::json over = State();
        Frames(30);
        return over;
    }
};

// The keys removed hold what happened since the program started, which differs between the live
// game and its playback. The parameter is a copy, so the caller's state stays whole.
nlohmann::json WithoutHistory(nlohmann::json j) {
    for (const char* key : {"requests", "ads", "vibrations"}) j.erase(key);
    return j;
}

TEST_F(ReplayWatching, AGameWatchedWithPausesAndSpeedChangesEndsAsItsGameOverFrame) {
    Start("joc", R"({"NoEsLaPrimeraPartida":1})", "en", 17);
    EXPECT_FALSE(runtime->Recorder().LastGameOver()) << "no game over yet";
    const nlohmann::json over = PlayToGameOver();
    // The recording is held in a local variable because the recorder goes away with the runtime a
    // few lines below.
    std::optional<rg::replay::Replay> game = runtime->Recorder().LastGameOver();
    ASSERT_TRUE(game);
    EXPECT_LT(game->frames.size(), runtime->Recorder().Current().frames.size()) << "the game-over screen is left out";
    // The live game is released before the player is made. Dump::Build and Input::Current are
    // reached without naming a game, so two at once would share that state.
    runner.reset();
    runtime.reset();

    AppOptions options;
    options.headless = true;
    options.lang = "en";
    options.replayFile = "(in memory)";
    options.settingsFile = (dir / "settings.toml").string();
    std::string error;
    // The recording is moved into the player, so game must not be read after this; the pace takes
    // the player's copy instead.
    auto player = ReplayPlayer::Create(options, std::move(*game), error);
    ASSERT_TRUE(player) << error;
    ReplayPace pace(player->Recording());
    // The viewer watches 200 window frames at 1x, 50 at 4x, 40 paused and 10 at 2x. That is 200 +
    // 200 + 0 + 20 = 420 recorded frames if the game lasts so long, and the rest follows at 1x.
    // The huge last count is only a bound, as the loop stops at the end.
    const struct {
        int windowFrames;
        std::string keys;
    } viewer[] = {{200, ""}, {50, "4"}, {40, " "}, {10, " 2"}, {1000000, "1"}};
    for (const auto& step : viewer) {
        pace.HandleKeys(Typed(step.keys));
        // The player advances by exactly the number of frames Advance returned. Skipping or
        // repeating one would part the two counters and change the outcome of the game.
        for (int i = 0; i < step.windowFrames && !pace.Ended(); ++i)
            for (size_t n = pace.Advance(kFrame); n > 0; --n) player->PlayFrame();
    }
    EXPECT_TRUE(player->Ended());
    EXPECT_EQ(player->FramesPlayed(), pace.FramesPlayed());
    EXPECT_EQ(WithoutHistory(Dump::Build()), WithoutHistory(over));
    player.reset();
}

TEST_F(ReplayWatching, AGameContinuedAfterAVideoIsWatchedToItsSecondGameOverAndAMomentAfter) {
    // The ad settings are added before Start, so the game begins with a video to offer at its game
    // over.
    settings +=
        "[ads]\napp_id = \"ca-app-pub-0000000000000000~0000000000\"\n"
        "rewarded_id = \"ca-app-pub-0000000000000000/0000000002\"\n"
        "rewarded_test_id = \"ca-app-pub-0000000000000000/9000000002\"\nvideo_seconds = 5\n";
    Start("joc", R"({"NoEsLaPrimeraPartida":1})", "en", 17);
    // A failed ASSERT returns only from this lambda, not from the test, which goes on to the
    // checks after the call.
    auto playToTheLoss = [&] {
        for (int i = 0; i < 60 * 300 && cj().estat != ControladorJoc::Estat::JocAcabat; ++i) Frames(1);
        ASSERT_EQ(cj().estat, ControladorJoc::Estat::JocAcabat);
    };
    playToTheLoss();
    const int firstLossMs = State()["tempsJocMs"];
    Frames(60);
    Run("click BtnContinuarVideo\nad-finish\n");
    ASSERT_EQ(cj().estat, ControladorJoc::Estat::Jugant) << "continued";
    playToTheLoss();
    const int gameMs = State()["tempsJocMs"];
    // The game's clock goes on from the first loss after the video. The different times are what
    // later tells the second game over from the first.
    ASSERT_GT(gameMs, firstLossMs);
    // Ten more seconds, or 600 frames, of the game-over screen are recorded so that the watch has
    // something it must leave out.
    Frames(60 * 10);
    // Current is used here because it includes those frames. It is copied by value, as the
    // recorder does not outlive the reset below.
    const rg::replay::Replay game = runtime->Recorder().Current();
    runner.reset();
    runtime.reset();

    AppOptions options;
    options.headless = true;
    options.lang = "en";
    options.settingsFile = (dir / "settings.toml").string();
    for (const bool timeKnown : {true, false}) {
        SCOPED_TRACE(timeKnown ? "the game's time given" : "the game's time found beforehand");
        std::string error;
        // Without a given time the watch has to find the total itself, and the next check demands
        // the same total in both cases.
        auto watch = ReplayWatch::Create(options, game, timeKnown ? std::optional<int>(gameMs) : std::nullopt, error);
        ASSERT_TRUE(watch) << error;
        EXPECT_EQ(watch->Progress().totalMs, gameMs);
        size_t framesAtTheEnd = 0;
        for (int i = 0; i < 60 * 600 && !watch->Ended(); ++i) {
            watch->Frame(kFrame, {});
            // Remembers the frame count when the second game over is first seen; zero means not
            // yet. The first game over does not match, since its played time is firstLossMs.
            if (!framesAtTheEnd && watch->Runtime().GameOver() && watch->Progress().playedMs == gameMs)
                framesAtTheEnd = watch->Pace().FramesPlayed();
        }
        ASSERT_TRUE(watch->Ended());
        EXPECT_EQ(watch->Progress().playedMs, gameMs) << "the second game over, not the first";
        EXPECT_TRUE(watch->Progress().ended);
        // The playback goes on for kMomentAfterEnd past the game over. Two frames of tolerance
        // allow for whole-frame steps at either end.
        EXPECT_NEAR(static_cast<double>(watch->Pace().FramesPlayed() - framesAtTheEnd) * kFrame,
                    ReplayWatch::kMomentAfterEnd, 2 * kFrame);
        // Of the 600 recorded frames after the second loss, at least the last 300 must remain
        // unplayed.
        EXPECT_LT(watch->Pace().FramesPlayed(), game.frames.size() - 60 * 5) << "not the game-over screen after";
    }
}

TEST_F(ReplayWatching, TheGameOverScreenOffersTheReplayOnlyWhereItCanBeWatched) {
    for (const bool can : {true, false}) {
        // Set before Start, so the game is built knowing whether its replay can be watched.
        canWatchLastGame = can;
        Start("joc", R"({"NoEsLaPrimeraPartida":1})", "en", 3);
        PlayToGameOver();
        rg::GameObject* watch = SceneIndex::Find()->Object("BtnVeureRepeticio");
        ASSERT_NE(watch, nullptr);
        EXPECT_EQ(watch->ActiveInHierarchy(), can);
        const float topWidth =
            SceneIndex::Find()->Object("BtnPuntuacionsGameOver")->GetComponent<rg::RectTransform>()->rect.w;
        // The row is shared only when the replay button is there; without it the other button must
        // be at least 760 wide.
        EXPECT_EQ(topWidth < 760, can) << "Top 100 shares its row with the replay";
        if (can) {
            Run("click BtnVeureRepeticio\n");
            EXPECT_TRUE(rg::Application::TakeWatchLastGameRequest());
        } else {
            // Asks directly, without the button. The check below shows that such a request is
            // dropped where watching is not possible.
            rg::Application::RequestWatchLastGame();
        }
        // Taking the request also clears it, so after the tap, where it was taken just above, a
        // second call finds none.
        EXPECT_FALSE(rg::Application::TakeWatchLastGameRequest()) << "taken once, or never asked where it cannot be";
    }
    canWatchLastGame = false;
}

}  // namespace
