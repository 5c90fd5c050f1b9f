// The game against the real leaderboard service: a finished game's score saved and shown in the
// Top 100, names on the wire, the repeated-request refusal, a restart of the service, HTTPS, and
// a service that is down or never answers.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "LeaderboardServiceFixture.h"
#include "platform/Facades.h"
#include "platform/ui/UiComponents.h"
#include "scores/Records.h"
#include "scores/vantelLeaderBoard.h"
#include "screen/DadesPantalla.h"
#include "texts/Literals.h"

namespace {

namespace fs = std::filesystem;
using lbtest::LocalService;

// Plays scripted games against a leaderboard service started for the test, then compares what the
// game shows, which requests it made and what the service stored. A fixture starts the service and
// copies its settings text into the game's settings, so the service has to be up before a test
// starts a game. Test steps are script text: frames are run, replies are waited for, and a few
// more frames let the reply reach the label. The state dump is then read as JSON. The last group
// instead runs the headless program as a separate process against a port that is closed or stays
// silent, and reads its output files.
constexpr const char* kRefusal = "ERROR SAME REQUEST WITHIN A SECOND";

// "mm:ss.t" of a score in milliseconds.
std::string TimeText(int ms) {
    // Tenths are cut off, not rounded, and minutes wrap at 60: 120500 gives "02:00.5" and 4321
    // gives "00:04.3".
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d.%d", ms / 60000 % 60, ms / 1000 % 60, ms / 100 % 10);
    return text;
}

// Each digit as '9'.
std::string Shape(std::string s) {
    // Lets a date be checked by its form alone, since the day of the run is not known to the test:
    // "07/11/30" becomes "99/99/99". Bytes other than digits stay, so separators still count.
    for (char& c : s)
        if (c >= '0' && c <= '9') c = '9';
    return s;
}

// Collects the warnings logged while it lives.
struct Warnings {
    // The sink is installed while `previous` is being initialised. `seen` is declared before it
    // and so already exists if a warning arrives at once. The lambda holds `this`, so the object
    // must stay where it was built.
    Warnings()
        : previous(rg::Log::SetSink([this](rg::LogLevel level, std::string_view message) {
              if (level == rg::LogLevel::Warning) seen.emplace_back(message);
          })) {}
    // Puts the old sink back before `seen` is destroyed; otherwise a later warning would be
    // written into a dead vector.
    ~Warnings() { rg::Log::SetSink(previous); }
    std::vector<std::string> seen;
    rg::Log::Sink previous;
};

// Compares whole elements, so an item that is merely part of a longer string does not count. An
// empty list gives false.
bool Contains(const nlohmann::json& list, const std::string& item) {
    for (const auto& e : list)
        if (e == item) return true;
    return false;
}

class LeaderboardGame : public GameFixture {
protected:
    void SetUp() override {
        // A failed ASSERT here ends SetUp, and gtest then skips the test body but still runs
        // TearDown.
        ASSERT_TRUE(service.Start()) << service.Log();
        settings = lbtest::ReadFile(service.SettingsFile());
    }
    void TearDown() override {
        // The game is taken down before the service it talks to. The log is printed last, so that
        // a failed Stop also counts as a reason to print it.
        GameFixture::TearDown();
        EXPECT_TRUE(service.Stop());
        if (HasFailure()) std::cerr << "service log:\n" << service.Log();
    }

    // Adds a score by calling the service directly, not through the game, so it does not appear in
    // the game's "requests". The ASSERT leaves only this helper when it fails; the calling test
    // goes on.
    void Seed(const std::string& name, int score) { ASSERT_NE(LocalService::Get(service.AddUrl(name, score)), ""); }
    // Runs the first frames and waits for the first fetch's reply to be shown.
    void FirstFetch() { Run("frames 2\nnet-wait 10\nframes 3\n"); }
    // Sends the ball off the board and waits for the game over screen.
    void EndGame() {
        // The first second of play gives the game a time above zero, which later serves as the
        // score.
        Run("seconds 1\nball 7 0 5 0\nseconds 2\n");
        ASSERT_EQ(State()["estat"], "JocAcabat");
    }
    // Types a name and presses save; the replies are waited for and shown.
    void Save(const std::string& name) {
        // Saving causes two requests, the add and then a new fetch of the list, and the wait
        // covers both. The three frames after it give the game time to show the reply.
        Run("type InputNomUsuari " + name + "\nclick BtnGuardarPuntuacio\nnet-wait 10\nframes 3\n");
    }
    std::string Label() { return State()["labels"]["TextPuntuacions"]; }

    LocalService service;
};

TEST_F(LeaderboardGame, SavedScoreComesBackAsTheOwnHighlightedRow) {
    // Two minutes is far above the few seconds the scripted game lasts, so Bo stays first and the
    // player's own row must be second.
    Seed("Bo", 120500);
    Start("joc");
    FirstFetch();
    const std::string boRow = "1. Bo<pos=62%><size=-15><color=#BBB>";
    EXPECT_EQ(Label().substr(0, boRow.size()), boRow);
    ASSERT_TRUE(cj().rec->sincronitzatAmbVantel);
    EndGame();
    Save("Ann B");

    const nlohmann::json state = State();
    const int ms = state["tempsJocMs"];
    ASSERT_GT(ms, 0);
    // The exact list fixes both order and number: the first fetch, the add, then the fetch that
    // shows the new row. The codes appear as <read> and <write> in the dump, while the name and
    // score are in clear.
    EXPECT_EQ(state["requests"], nlohmann::json::array({service.base + "<read>/pipe",
                                                        service.base + "<write>/add-pipe/Ann+B/" + std::to_string(ms),
                                                        service.base + "<read>/pipe"}));
    const std::string text = Label();
    const std::string own = "<color=#C0ff00>2. Ann B<pos=62%><size=-15>";
    // Start of the second row. With no line break, npos + 1 wraps to 0 and the comparison below
    // fails on Bo's row instead of reading out of range.
    const size_t at = text.find('\n') + 1;
    ASSERT_EQ(text.substr(at, own.size()), own) << text;
    // The date is cut out by its fixed width of 8 and checked by form, so the rest of the row can
    // still be compared exactly, down to the final line break.
    const std::string date = text.substr(at + own.size(), 8);
    EXPECT_EQ(Shape(date), "99/99/99") << text;
    EXPECT_EQ(text.substr(at + own.size() + 8), "</size></pos><pos=81%>" + TimeText(ms) + "</pos></color>\n");
    EXPECT_TRUE(state["hasGuardatPuntuacio"]);
    EXPECT_EQ(state["labels"]["TextPuntuacioGuardada"], cj().li->GetLiteral("TextPuntuacioGuardada"));
    EXPECT_FALSE(Contains(state["active"], "FormulariGuardarPuntuacio"));
    ASSERT_EQ(cj().rec->llistaRecords->size(), 2u);
    // The list runs from high to low, so the new, smaller score is at the back. It is held as
    // ticks, hence the conversion from milliseconds.
    EXPECT_EQ(cj().rec->llistaRecords->back(), DateTime{ms * DateTime::TicksPerMillisecond});

    // Asks the service itself, to tell a score that was really stored from one the game merely
    // displays. The stored name keeps its "+"; the game turns it into a space for display.
    const auto rows = lbproto::ToListHighToLow(LocalService::Get(service.CheckUrl()));
    ASSERT_TRUE(rows && rows->size() == 2u);
    EXPECT_EQ((*rows)[1].playerName, "Ann+B");
    EXPECT_EQ((*rows)[1].score, ms);
}

// One saved name per service: how the game writes it on the wire and shows what comes back.
struct NameCase {
    const char* typed;
    const char* wire;
    const char* stored;  // playerName in the service's reply
};

// gtest finds this overload by argument lookup and prints the typed name in failure messages
// instead of the struct's raw bytes.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.typed; }

class SavedName : public LeaderboardGame, public ::testing::WithParamInterface<NameCase> {};

TEST_P(SavedName, TravelsEscapedAndIsShownAsTyped) {
    const NameCase& c = GetParam();
    // One millisecond is less than any game the script plays, so the saved name takes rank 1 and
    // the expected row can begin with "1. ".
    Seed("Zed", 1);
    Start("joc");
    FirstFetch();
    EndGame();
    Save(c.typed);
    const nlohmann::json state = State();
    const int ms = state["tempsJocMs"];
    // Must stay an ASSERT: `state` is const, and indexing a const JSON array past its end is
    // undefined.
    ASSERT_EQ(state["requests"].size(), 3u);
    EXPECT_EQ(state["requests"][1], service.base + "<write>/add-pipe/" + c.wire + "/" + std::to_string(ms));
    const auto rows = lbproto::ToListHighToLow(LocalService::Get(service.CheckUrl()));
    ASSERT_TRUE(rows && rows->size() == 2u);
    EXPECT_EQ(rows->front().playerName, c.stored);
    const std::string own = std::string("<color=#C0ff00>1. ") + c.typed + "<pos=62%>";
    EXPECT_EQ(Label().substr(0, own.size()), own);
}

// Spaces travel as "+", other special characters as lower-case percent escapes of their UTF-8
// bytes: "ë" is %c3%ab. The service undoes the escapes but leaves "+" alone. Showing "+" as a
// space loses nothing, because the game does not let a "+" be typed in a name.
INSTANTIATE_TEST_SUITE_P(Names, SavedName,
                         ::testing::Values(NameCase{"Ann B", "Ann+B", "Ann+B"},
                                           NameCase{"Zoë Ñú", "Zo%c3%ab+%c3%91%c3%ba", "Zoë+Ñú"},
                                           NameCase{"李小龍", "%e6%9d%8e%e5%b0%8f%e9%be%8d", "李小龍"},
                                           NameCase{"a&b=c!@", "a%26b%3dc%21%40", "a&b=c!@"},
                                           NameCase{" two  spaces ", "+two++spaces+", "+two++spaces+"}));

TEST_F(LeaderboardGame, ForbiddenCharactersKeepTheSaveButtonHidden) {
    Start("joc");
    FirstFetch();
    EndGame();
    // A failed command marks the runner for good, so each step is checked by what it printed.
    for (const char* name : {"Ann.", "a+b", "a/b", "a\\b", "a|b", "#1", "a*", "1:2", "why?", "100%"}) {
        SCOPED_TRACE(name);
        err.str("");
        std::istringstream script(std::string("type InputNomUsuari ") + name + "\nclick BtnGuardarPuntuacio\n");
        runner->Run(script);
        EXPECT_EQ(err.str(), "script line 2: click: 'BtnGuardarPuntuacio' is hidden\n");
    }
    // The one request is the first fetch; none of the refused names reached the network.
    EXPECT_EQ(State()["requests"].size(), 1u);
    err.str("");
    // A permitted name after the refused ones shows that the button comes back and that the form
    // still saves.
    std::istringstream save("type InputNomUsuari Ann\nclick BtnGuardarPuntuacio\nnet-wait 10\nframes 3\n");
    runner->Run(save);
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(State()["requests"][1],
              service.base + "<write>/add-pipe/Ann/" + std::to_string(int(State()["tempsJocMs"])));
}

TEST_F(LeaderboardGame, AnIdenticalFetchWithinASecondIsServed) {
    // Created before the game starts so that warnings from the first fetch are caught too.
    Warnings warnings;
    Seed("Bo", 120500);
    Start("menu");
    FirstFetch();
    const std::string valid = Label();
    ASSERT_NE(valid.find("1. Bo<"), std::string::npos) << valid;
    // Opening the panel fetches the same list again at once: the service serves it from its list
    // (the one-second refusal is for identical adds only).
    Run("click BtnPuntuacions\nnet-wait 10\nframes 3\n");
    EXPECT_EQ(cj().vantelLeaderBoardObj->HighScores().find(kRefusal), std::string::npos);
    EXPECT_EQ(Label(), valid);
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(warnings.seen.empty()) << warnings.seen.front();
    EXPECT_FALSE(cj().puntuacionsPendentsDeMostrar);
    // Still one record after the second fetch: a repeated reply replaces the list and does not add
    // to it.
    EXPECT_EQ(cj().rec->llistaRecords->size(), 1u);
    Run("click BtnActualitzarPuntuacions\nnet-wait 10\nframes 3\n");  // clickable again
    EXPECT_EQ(Label(), valid);
    EXPECT_EQ(State()["requests"].size(), 3u);
}

TEST_F(LeaderboardGame, ScoresOutliveARestartOfTheService) {
    Seed("Zed", 1);
    Start("joc");
    FirstFetch();
    EndGame();
    Save("Ann B");
    const int ms = State()["tempsJocMs"];
    // The running game keeps the address it was started with, so the service has to return on the
    // same port.
    const int port = service.Port();
    ASSERT_TRUE(service.Stop());
    ASSERT_TRUE(service.Start({}, port)) << service.Log();
    Run("click BtnReiniciarGameOver\nframes 2\nnet-wait 10\nframes 3\n");  // saved: a new game at once
    EXPECT_EQ(State()["estat"], "Jugant");
    // 33 is the length of the expected prefix: 15 for the colour tag, 3 for "1. ", 5 for the name,
    // 9 for the position tag and 1 for the next "<".
    EXPECT_EQ(Label().substr(0, 33), "<color=#C0ff00>1. Ann B<pos=62%><") << Label();
    EXPECT_NE(Label().find(TimeText(ms) + "</pos></color>\n"), std::string::npos);
    EXPECT_TRUE(cj().rec->sincronitzatAmbVantel);
}

class LeaderboardTls : public LeaderboardGame {
protected:
    void SetUp() override {
        // Does not call the base SetUp, which would start the service without TLS. After a skip
        // TearDown still runs, so Stop has to succeed on a service that was never started.
        dirTls = lbtest::MakeTempDir("rollguard-tls");
        cert = lbtest::MakeCertificate(dirTls);
        if (cert.empty()) GTEST_SKIP() << "the openssl tool is not installed";
        ASSERT_TRUE(service.Start({"--tls-cert", cert.string(), "--tls-key", (dirTls / "key.pem").string()}))
            << service.Log();
        ASSERT_EQ(service.base.substr(0, 8), "https://");
        settings = lbtest::ReadFile(service.SettingsFile());
        ASSERT_NE(LocalService::Get(service.AddUrl("Tls", 4321), cert.string()), "");
    }
    void TearDown() override {
        // The service is stopped first because its certificate and key lie in this folder. The
        // error code keeps a failed removal from throwing.
        LeaderboardGame::TearDown();
        std::error_code ignored;
        fs::remove_all(dirTls, ignored);
    }
    fs::path dirTls, cert;
};

TEST_F(LeaderboardTls, TheServiceCertificateAsCaFileGivesTheList) {
    Start("joc");
    FirstFetch();
    EXPECT_EQ(State()["requests"], nlohmann::json::array({service.base + "<read>/pipe"}));
    // The date begins at 37: 6 for "1. Tls", 9 for the position tag, 10 for the size tag and 12
    // for the colour tag.
    const std::string date = Label().substr(37, 8);
    EXPECT_EQ(Shape(date), "99/99/99");
    EXPECT_EQ(Label(),
              "1. Tls<pos=62%><size=-15><color=#BBB>" + date + "</color></size></pos><pos=81%>00:04.3</pos>\n");
    EXPECT_TRUE(cj().rec->sincronitzatAmbVantel);
}

TEST_F(LeaderboardTls, AnotherCertificateGivesNoReply) {
    const fs::path other = lbtest::MakeCertificate(dirTls, "other-");
    ASSERT_FALSE(other.empty());
    std::string text = settings;
    // The settings name the certificate file by its path. Swapping in another valid certificate
    // changes whom the game trusts and leaves the address as it was.
    const size_t at = text.find(cert.string());
    ASSERT_NE(at, std::string::npos) << text;
    settings = text.replace(at, cert.string().size(), other.string());
    Start("joc");
    Run("frames 2\nnet-wait 10\nframes 30\n");
    const nlohmann::json state = State();
    // The request is made but yields no list: the game keeps playing, the loading text stays and
    // the scores remain pending.
    EXPECT_EQ(state["requests"].size(), 1u);
    EXPECT_EQ(state["labels"]["TextPuntuacions"], "(Loading...)");
    EXPECT_TRUE(state["puntuacionsPendentsDeMostrar"]);
    EXPECT_EQ(state["estat"], "Jugant");
    EXPECT_FALSE(cj().rec->sincronitzatAmbVantel);
}

// The headless program against a service that is down or never answers.
struct Unreachable {
    const char* what;
    bool listen;  // a socket that accepts connections and never answers; otherwise a closed port
};

void PrintTo(const Unreachable& u, std::ostream* os) { *os << u.what; }

class NoService : public ::testing::TestWithParam<Unreachable> {
protected:
    void SetUp() override { dir = lbtest::MakeTempDir("rollguard-nosvc"); }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    fs::path dir;
};

TEST_P(NoService, FramesGoOnWithTheLoadingTextAndTheRunEndsCleanly) {
    // Lives to the end of the test, so in the listening case the port stays open for the whole run
    // of the child process.
    lbtest::Listener socket(GetParam().listen);
    ASSERT_NE(socket.port, 0);
    std::ofstream(dir / "settings.toml") << "[leaderboard]\nbase_url = \"" << socket.BaseUrl()
                                         << "\"\npublic_code = \"0123456789abcdef01234567\"\n";
    std::ofstream(dir / "prefs.json") << R"({"NoEsLaPrimeraPartida":1})";
    // Two dumps 60 frames apart during play, then one after the ball has left the board. The short
    // net-wait lets time pass without a reply ever being needed.
    std::ofstream(dir / "script.txt") << "frames 2\nnet-wait 0.3\nframes 60\ndump\nframes 60\ndump\n"
                                         "seconds 1\nball 7 0 5 0\nseconds 2\ndump\n";
    // Paths are in single quotes for the shell. Output and errors go to separate files, so each
    // line of the first can be parsed as JSON.
    const std::string command = std::string(ROLLGUARD_BIN) + " --headless --seed 3 --lang en --mode joc --settings '" +
                                (dir / "settings.toml").string() + "' --prefs '" + (dir / "prefs.json").string() +
                                "' --script '" + (dir / "script.txt").string() + "' >'" + (dir / "out.txt").string() +
                                "' 2>'" + (dir / "err.txt").string() + "'";
    const int status = std::system(command.c_str());
    const std::string errors = lbtest::ReadFile(dir / "err.txt");
    // std::system returns a wait status, not an exit code, so it has to be taken apart with these
    // macros.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << errors;
    std::vector<nlohmann::json> dumps;
    std::istringstream out(lbtest::ReadFile(dir / "out.txt"));
    for (std::string line; std::getline(out, line);) dumps.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(dumps.size(), 3u);
    // Exactly 60 shows that the pending request neither held up nor dropped frames.
    EXPECT_EQ(int(dumps[1]["frame"]) - int(dumps[0]["frame"]), 60);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(dumps[i]["estat"], "Jugant");
        EXPECT_GT(dumps[i]["tempsJocMs"], 0);
    }
    EXPECT_EQ(dumps[2]["estat"], "JocAcabat");  // the game still ends as usual
    for (const auto& d : dumps) {
        EXPECT_EQ(d["labels"]["TextPuntuacions"], "(Loading...)");
        EXPECT_EQ(d["labels"]["TextTempsABatir"], "(Loading...)");
        EXPECT_TRUE(d["puntuacionsPendentsDeMostrar"]);
        // One request in each dump: the game does not try again during the run, even after the
        // game is over.
        EXPECT_EQ(d["requests"], nlohmann::json::array({socket.BaseUrl() + "<read>/pipe"}));
    }
    EXPECT_EQ(errors.find("ERROR: "), std::string::npos) << errors;
    EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
}

// The generator gives the cases readable names; gtest accepts only letters, digits and underscores
// there.
INSTANTIATE_TEST_SUITE_P(Unreachable, NoService,
                         ::testing::Values(Unreachable{"ClosedPort", false}, Unreachable{"NeverAnswers", true}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
