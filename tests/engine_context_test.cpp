// One engine context per run: runs one after the other start from nothing of the run before, and
// runs alive at once, switched between, keep their own clock, input, scene and ads.
#include "platform/core/EngineContext.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "FreshContext.h"
#include "app/driver/ScriptRunner.h"
#include "app/dump/Dump.h"
#include "app/runtime/GameRuntime.h"
#include "game/ControladorJoc.h"
#include "game/Partida.h"
#include "platform/Facades.h"
#include "platform/core/Assert.h"
#include "platform/core/Scene.h"

namespace {

// What a run finds when it starts, as far as a run before it could have changed it.
struct RunStart {
    float timeScale = 0;
    int64_t frames = 0;
    double time = 0;
    // Holds what pointer calls have gathered for the next frame to take, while current below is
    // what the last frame took.
    rg::FrameInput pending;
    rg::FrameInput current;
    std::vector<std::string> adsLog;
    double videoSeconds = 0;
    int rewardedHandlers = 0;
    bool videoLoaded = false;
    bool quit = false;
    bool canQuit = false;
    std::string language;
    bool startsInGame = false;

    // Everything is read through the context that is current at the call, so this describes the
    // newest run alive and has to be called before another run starts or a scope switches
    // contexts.
    static RunStart Now() {
        RunStart s;
        s.timeScale = rg::Time::timeScale();
        s.frames = rg::Time::frameCount();
        s.time = rg::Time::time();
        rg::EngineContext& context = rg::EngineContext::Current();
        s.pending = context.input.pending;
        s.current = context.input.current;
        s.adsLog = rg::AdsSdk::Instance().Log();
        s.videoSeconds = rg::AdsSdk::Instance().VideoSeconds();
        // The handlers themselves cannot be compared, so their number stands for them.
        s.rewardedHandlers = rg::RewardedVideo::Instance().OnAdRewarded.Count();
        s.videoLoaded = rg::RewardedVideo::Instance().IsLoaded();
        s.quit = rg::Application::QuitRequested();
        s.canQuit = rg::Application::CanQuit();
        s.language = rg::Application::SystemLanguage();
        s.startsInGame = Partida::EsTipusJoc();
        return s;
    }
    // Compares each member exactly, floats too, and takes in a member added later by itself. A
    // member type without its own == would delete this operator, and the comparisons in the tests
    // would not compile.
    bool operator==(const RunStart&) const = default;
};

// Gives each test a directory named after the process, so test processes running side by side do
// not write over each other's files. The destructor removes it with everything the runs left in
// it.
class Runs : public ::testing::Test {
protected:
    Runs() : dir_(std::filesystem::temp_directory_path() / ("rollguard-context-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(dir_);
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before a run is given its path. The leaderboard address is a loopback one, which keeps
        // those calls on this machine.
        std::ofstream(dir_ / "settings.toml") << "[leaderboard]\nbase_url = \"http://127.0.0.1:9/lb/\"\n";
    }
    ~Runs() override { std::filesystem::remove_all(dir_); }

    // Creates a headless run whose context becomes the current one, as the newest alive. A failed
    // Create is recorded with its error text and the null pointer goes back to the caller: an
    // ASSERT_ macro cannot stand here, since it returns void from the enclosing function.
    std::unique_ptr<GameRuntime> Start(const std::string& mode, uint64_t seed) {
        // Counted up per call, so two runs of one test get prefs-0 and prefs-1 and neither reads
        // preferences the other has saved.
        const std::filesystem::path prefs = dir_ / ("prefs-" + std::to_string(runs_++) + ".json");
        std::ofstream(prefs) << R"({"NoEsLaPrimeraPartida":1})";
        AppOptions options;
        options.headless = true;
        options.seed = seed;
        options.mode = mode;
        options.lang = "en";
        options.prefsFile = prefs.string();
        options.settingsFile = (dir_ / "settings.toml").string();
        std::string error;
        std::unique_ptr<GameRuntime> runtime = GameRuntime::Create(options, error);
        EXPECT_TRUE(runtime) << error;
        return runtime;
    }

    // The path starts from the source directory compiled in, not from the working directory. Lines
    // come without their line ends, and a file that cannot be opened gives an empty list.
    static std::vector<std::string> Lines(const std::string& script) {
        std::ifstream in(std::filesystem::path(ROLLGUARD_SOURCE_DIR) / "tests/determinism" / script);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

private:
    std::filesystem::path dir_;
    int runs_ = 0;
};

// A run's script played a line at a time, with the run's context current for each line.
struct ScriptedRun {
    // Members are initialised in the order they are declared, so runtime, out and err exist when
    // runner is built from them, and runner is destroyed before them. Moving runner up would hand
    // it objects not yet made.
    ScriptedRun(std::unique_ptr<GameRuntime> r) : runtime(std::move(r)), runner(*runtime, out, err) {}
    void Play(const std::string& line) {
        // Without this scope the newest run alive would be current for both runs' lines. It ends
        // with the call, so two runs can take turns.
        const rg::CurrentContext own(runtime->Context());
        std::istringstream in(line);
        EXPECT_TRUE(runner.Run(in)) << err.str();
    }
    std::unique_ptr<GameRuntime> runtime;
    std::ostringstream out, err;
    ScriptRunner runner;
};

TEST(EngineContextScopes, TheNewestLiveScopeIsCurrentWhicheverOrderScopesEndIn) {
    rg::EngineContext& process = rg::EngineContext::Current();
    rg::EngineContext a, b;
    {
        const rg::CurrentContext inA(a);
        EXPECT_EQ(&rg::EngineContext::Current(), &a);
        {
            const rg::CurrentContext inB(b);
            EXPECT_EQ(&rg::EngineContext::Current(), &b);
        }
        EXPECT_EQ(&rg::EngineContext::Current(), &a) << "the older scope's context comes back";
    }
    EXPECT_EQ(&rg::EngineContext::Current(), &process);

    // On the heap, so that the scopes can end in an order that nested blocks cannot give.
    auto older = std::make_unique<rg::CurrentContext>(a);
    auto newer = std::make_unique<rg::CurrentContext>(b);
    older.reset();  // an older scope ending first leaves the newer current
    EXPECT_EQ(&rg::EngineContext::Current(), &b);
    // The scope of a has already gone, so the way back skips a and leads straight to the context
    // from before the test.
    newer.reset();
    EXPECT_EQ(&rg::EngineContext::Current(), &process) << "no scope points at the ended one";
}

TEST(EngineContextScopes, PerRunStateIsOnePerContext) {
    struct Counter {
        int value = 0;
    };
    rg::EngineContext a, b;
    // Neither context is current here: state reached through the context object needs no scope.
    a.PerRun<Counter>().value = 7;
    EXPECT_EQ(a.PerRun<Counter>().value, 7) << "the same object on every use";
    EXPECT_EQ(b.PerRun<Counter>().value, 0) << "made fresh, value-initialised, in another context";
}

TEST(EngineContextScopes, ThePerRunFacadeHoldsTheCurrentContextsOwnState) {
    struct Counter {
        int value = 0;
    };
    rg::EngineContext a, b;
    a.PerRun<Counter>().value = 7;
    {
        rg::CurrentContext current(a);
        EXPECT_EQ(&rg::PerRun<Counter>(), &a.PerRun<Counter>()) << "one slot, whichever way it is reached";
        rg::PerRun<Counter>().value = 8;
    }
    rg::CurrentContext current(b);
    EXPECT_EQ(rg::PerRun<Counter>().value, 0) << "made fresh in the context current now";
    EXPECT_EQ(a.PerRun<Counter>().value, 8);
}

TEST(EngineContextScopes, ANewContextLogsWhereTheCurrentOneDidButKeepsItsOwnSinkToItself) {
    // Declared ahead of the contexts, so the vectors outlive the sinks that hold references to
    // them.
    std::vector<std::string> outer, inner;
    FreshContext program;
    rg::Log::SetSink([&](rg::LogLevel, std::string_view m) { outer.emplace_back(m); });
    rg::Log::SetMinimumLevel(rg::LogLevel::Warning);
    {
        FreshContext run;
        rg::Log::Info("dropped: below the level the run took over");
        rg::Log::Warning("to the program's sink");
        rg::Log::SetSink([&](rg::LogLevel, std::string_view m) { inner.emplace_back(m); });
        rg::Log::Warning("to the run's own sink");
    }
    rg::Log::Warning("the program's sink again");
    EXPECT_EQ(outer, (std::vector<std::string>{"to the program's sink", "the program's sink again"}));
    EXPECT_EQ(inner, std::vector<std::string>{"to the run's own sink"});
}

// Everything a run changes (clock, time scale, input not yet taken, ads, application flags, the
// scene mode) is as new in the next run, with no reset anywhere.
TEST_F(Runs, ANewRunFindsNothingOfTheRunBefore) {
    auto first = Start("menu", 1);
    // Taken after Create and before any frame, so whatever a run sets up for itself is part of the
    // baseline.
    const RunStart fresh = RunStart::Now();
    first->Frame(0.5f);
    rg::Time::SetTimeScale(0);
    // Stays pending, because no frame follows to take it; the next line changes the input already
    // taken.
    rg::Input::PointerDown(100, 200);
    rg::Input::Current().back = true;
    rg::AdsSdk::Instance().SetVideoSeconds(1);
    rg::RewardedVideo::Instance().OnAdRewarded.Subscribe([] {});
    rg::RewardedVideo::Instance().LoadAd("ca-app-pub-3940256099942544/5224354917");
    rg::Application::Quit();
    rg::Application::SetCanQuit(false);
    rg::Application::SetSystemLanguage("ca");
    Partida::ResetTo(Partida::Tipus::Joc);
    // Without this guard, calls that changed nothing would let the final comparison hold without
    // showing anything.
    ASSERT_NE(RunStart::Now(), fresh) << "the first run changed what a run starts with";
    first.reset();

    auto second = Start("menu", 1);
    EXPECT_EQ(RunStart::Now(), fresh);
}

// Serves only by its address, which tells later whether this handler is still in force.
void IgnoreFailure(const char*, const char*, const char*, int) {}

TEST_F(Runs, ALogSinkOrAssertHandlerSetInOneRunIsGoneInTheNext) {
    std::vector<std::string> caught;
    auto first = Start("menu", 1);
    rg::Log::SetSink([&](rg::LogLevel, std::string_view m) { caught.emplace_back(m); });
    rg::SetAssertHandler(IgnoreFailure);
    first.reset();

    auto second = Start("menu", 1);
    rg::Log::Warning("a warning of the second run");
    // gtest evaluates the streamed message only when the expectation fails, so front() is not
    // called on an empty vector.
    EXPECT_TRUE(caught.empty()) << caught.front();
    // SetAssertHandler returns the handler it replaces, so setting one is how the test reads the
    // one in force.
    EXPECT_NE(rg::SetAssertHandler(nullptr), &IgnoreFailure) << "the second run has the default handler";
}

TEST_F(Runs, TwoRunsAliveAtOnceKeepTheirOwnClockInputSceneAndAds) {
    auto game = Start("joc", 1);
    auto menu = Start("menu", 2);  // newest: current now
    // These frames count on the game's clock although the menu's context is current, as the 10 and
    // the 1 below show.
    for (int i = 0; i < 10; ++i) game->Frame(1.0f / 60);
    menu->Frame(1.0f / 60);
    // Counted before the test adds its own handler, so the checks below need only the difference:
    // none for the menu, one for the game.
    const int menuHandlers = rg::RewardedVideo::Instance().OnAdRewarded.Count();
    const int gameHandlers = game->Context().rewardedVideo.OnAdRewarded.Count();
    {
        const rg::CurrentContext inGame(game->Context());
        rg::Time::SetTimeScale(0);
        rg::Input::PointerDown(300, 400);
        rg::RewardedVideo::Instance().OnAdRewarded.Subscribe([] {});
        EXPECT_EQ(rg::Time::frameCount(), 10);
        EXPECT_EQ(ControladorJoc::OfScene()->estat, ControladorJoc::Estat::Jugant);
        EXPECT_EQ(&rg::CurrentScene(), &game->Engine().GetScene());
    }
    EXPECT_EQ(rg::Time::frameCount(), 1);
    EXPECT_EQ(rg::Time::timeScale(), 1);
    EXPECT_FALSE(rg::EngineContext::Current().input.pending.wentDown);
    EXPECT_EQ(ControladorJoc::OfScene()->estat, ControladorJoc::Estat::MenuPrincipal);
    EXPECT_EQ(&rg::CurrentScene(), &menu->Engine().GetScene());
    EXPECT_EQ(rg::RewardedVideo::Instance().OnAdRewarded.Count(), menuHandlers);
    EXPECT_EQ(game->Context().rewardedVideo.OnAdRewarded.Count(), gameHandlers + 1);

    game->Frame(1.0f / 60);  // the game's frame takes the game's pointer, not the menu's
    EXPECT_TRUE(game->Context().input.current.wentDown);
    EXPECT_FALSE(menu->Context().input.current.wentDown);
    // 10 frames from the loop and the one just run; a frame at time scale 0 still counts.
    EXPECT_EQ(game->Context().clock.frames, 11);
    EXPECT_EQ(menu->Context().clock.frames, 1);

    game.reset();  // the older run ends first: the newer stays current
    EXPECT_EQ(&rg::EngineContext::Current(), &menu->Context());
}

// The strongest check that nothing is shared: a run's dumps, byte for byte, are the same whether
// it plays alone or line by line in turn with another run.
TEST_F(Runs, ARunPlayedInTurnWithAnotherDumpsTheSameAsPlayedAlone) {
    const std::vector<std::string> game = Lines("bonuses.txt");
    const std::vector<std::string> menu = Lines("keys.txt");
    std::string alone;
    {
        ScriptedRun run(Start("joc", 5));
        for (const std::string& line : game) run.Play(line);
        alone = run.out.str();
    }
    // Two empty outputs would be equal as well, so the script must have dumped at least one frame
    // for the comparison to mean something.
    ASSERT_NE(alone.find("\"frame\""), std::string::npos);

    ScriptedRun first(Start("joc", 5));
    ScriptedRun other(Start("menu", 6));
    // The longer script plays on alone once the shorter one has run out.
    for (size_t i = 0; i < std::max(game.size(), menu.size()); ++i) {
        if (i < game.size()) first.Play(game[i]);
        if (i < menu.size()) other.Play(menu[i]);
    }
    EXPECT_EQ(first.out.str(), alone);
    EXPECT_NE(other.out.str(), alone);
}

}  // namespace
