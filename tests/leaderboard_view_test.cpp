// The Top 100 view, the leaderboard client and the score submission in the real scene, with the
// service's replies played by a test double of the HTTP facility.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "game/Utils.h"
#include "platform/Facades.h"
#include "platform/http/Http.h"
#include "platform/ui/RichText.h"
#include "platform/ui/UiComponents.h"
#include "scores/Records.h"
#include "scores/vantelLeaderBoard.h"
#include "screen/Colors.h"
#include "screen/DadesPantalla.h"
#include "texts/Literals.h"

namespace {

// Runs the real game scene against leaderboard replies chosen by each test and checks the score
// label, the refresh button, the records, the save form and the addresses sent. StartGame puts the
// HTTP double in place before the first frame, whose fetch then stays open; a test completes it
// through Reply or the double's own methods and runs frames until the view has taken it up. The
// flag puntuacionsPendentsDeMostrar links the steps: it is true while a list is awaited, and
// Refetch needs it false. Expected label text is put together by Row and OwnRow, expected
// addresses by FetchUrl and AddUrl.
constexpr const char* kBase = "http://lb.test/lb/";
// This code belongs in the fetch address and kWrite in the add address. The state dump must show
// them as <read> and <write>, while the address really sent keeps them.
constexpr const char* kRead = "0123456789abcdef01234567";
constexpr const char* kWrite = "AbCdEfGhIjKlMnOpQrStUvWxYz0123456789abcdefgh";
constexpr const char* kRefusal = "ERROR SAME REQUEST WITHIN A SECOND";
// The refusal text followed by a suffix in brackets, as the game logs it. Tests compare it with
// the whole captured message, so a change of wording in the game has to be made here too.
constexpr const char* kWarning = "ERROR SAME REQUEST WITHIN A SECOND (Masses peticions seguides)";

// Requests stay open until the test answers them.
class FakeHttp final : public rg::Http {
public:
    // Both vectors grow together, so one index names the same request in sent and in requests. The
    // caller shares the returned object, which is how a later Answer reaches the client.
    std::shared_ptr<rg::HttpRequest> Get(const std::string& url) override {
        sent.push_back(url);
        requests.push_back(std::make_shared<rg::HttpRequest>(url));
        return requests.back();
    }
    // Nothing to do here, since requests are completed directly by the test and not by a transfer.
    void Poll() override {}
    bool Busy() const override {
        for (const auto& r : requests)
            if (!r->Done()) return true;
        return false;
    }
    // The timeout is ignored: no request can finish during the call, so waiting would change
    // nothing. The result just tells whether all requests are done already.
    bool WaitIdle(double) override { return !Busy(); }
    const std::vector<std::string>& SentUrls() const override { return sent; }

    // Completes request `index` (in sending order) with a body.
    void Answer(size_t index, std::string body) {
        // A failed ASSERT in a helper leaves the helper, not the test that called it, so the test
        // is marked as failed but carries on with its next statement.
        ASSERT_LT(index, requests.size());
        // A request is completed once. Answering it again means that the test has its sending
        // order wrong, and the address is printed to show which request it was.
        ASSERT_FALSE(requests[index]->Done()) << requests[index]->Url();
        rg::HttpRequestWriter::Complete(*requests[index], 200, std::move(body));
    }
    // Completes the last request sent.
    void AnswerLast(std::string body) {
        ASSERT_FALSE(requests.empty());
        Answer(requests.size() - 1, std::move(body));
    }
    // Completes the last request sent with any status; a failed transfer when `failed`.
    void FinishLast(long status, std::string body, bool failed) {
        ASSERT_FALSE(requests.empty());
        ASSERT_FALSE(requests.back()->Done());
        // A failed transfer carries a status but no body, so the body argument is dropped on this
        // path.
        if (failed) rg::HttpRequestWriter::Fail(*requests.back(), status);
        else rg::HttpRequestWriter::Complete(*requests.back(), status, std::move(body));
    }

    std::vector<std::string> sent;
    std::vector<std::shared_ptr<rg::HttpRequest>> requests;
};

std::string FetchUrl() { return std::string(kBase) + kRead + "/pipe"; }
// The name must be given in its encoded form, because it is pasted in as it is: "Ann+B" and 83456
// end the address with /add-pipe/Ann+B/83456.
std::string AddUrl(const std::string& wireName, int score) {
    return std::string(kBase) + kWrite + "/add-pipe/" + wireName + "/" + std::to_string(score);
}

// The date and time must come already formatted, so that the conversion under test is not repeated
// here. Place 1, "Bo", "02/01/20" and "00:05.0" give a line that starts with "1. Bo" and has its
// date at 62% and its time at 81% of the width.
std::string Row(int place, const std::string& name, const std::string& date, const std::string& time) {
    return std::to_string(place) + ". " + name + "<pos=62%><size=-15><color=#BBB>" + date +
           "</color></size></pos><pos=81%>" + time + "</pos>\n";
}
// Differs from Row in two ways: one colour wraps the whole line, and the date has no grey of its
// own, which would override the highlight. The line feed comes after the closing colour tag.
std::string OwnRow(int place, const std::string& name, const std::string& date, const std::string& time) {
    return "<color=#C0ff00>" + std::to_string(place) + ". " + name + "<pos=62%><size=-15>" + date +
           "</size></pos><pos=81%>" + time + "</pos></color>\n";
}

class LeaderboardView : public GameFixture {
protected:
    void SetUp() override {
        settings = std::string("[leaderboard]\nbase_url = \"") + kBase + "\"\npublic_code = \"" + kRead +
                   "\"\nprivate_code = \"" + kWrite + "\"\n";
        // The sink keeps warnings and drops the other levels, so that tests can compare the whole
        // list. It captures this fixture, so it must not stay installed after the fixture is gone.
        previousSink = rg::Log::SetSink([this](rg::LogLevel level, std::string_view message) {
            if (level == rg::LogLevel::Warning) warnings.emplace_back(message);
        });
    }
    void TearDown() override {
        // The scene is closed while the sink is still in place, so warnings logged during the
        // closing are captured as well. Tests that start several games call the base version
        // themselves, so it has to bear being called twice in a row.
        GameFixture::TearDown();
        rg::Log::SetSink(previousSink);
    }

    // A game whose stored player name is `name`, run up to its first frame (the first fetch).
    void StartGame(const std::string& name, const std::string& mode = "joc") {
        nlohmann::json prefs = {{"NoEsLaPrimeraPartida", 1}};
        // An empty name leaves the key out of the stored preferences instead of storing an empty
        // string.
        if (!name.empty()) prefs["NomUsuari"] = name;
        Start(mode, prefs.dump());
        // Has to happen between Start and the first frame: that frame sends the first fetch, which
        // would otherwise not reach the double and would be missing from its list.
        rg::Application::Get().http = &http;
        Frames(1);
    }
    // Answers the last request, then runs the frames that deliver the reply and show it.
    void Reply(const std::string& body) {
        http.AnswerLast(body);
        // One frame is not enough: the client takes up the reply after the view's step of the
        // first frame, so the second frame is the first that can show it.
        Frames(2);
    }
    void Refetch() {
        // A test that is still waiting for a list has to clear this flag by hand before calling
        // here; otherwise the assertion returns and no new fetch is sent.
        ASSERT_FALSE(cj().puntuacionsPendentsDeMostrar);
        cj().dp->ActualitzaPuntuacionsPeticio();
    }
    // The game over screen of a game ended by sending its ball off the board.
    void EndGame() {
        Run("ball 7 0 5 0\nseconds 2\n");
        ASSERT_EQ(cj().estat, ControladorJoc::Estat::JocAcabat);
    }

    rg::Text& Label() { return *cj().dp->TextPuntuacions; }
    bool RefreshClickable() { return cj().dp->BtnActualitzarPuntuacions->GetComponent<rg::Button>()->interactable; }
    bool Active(const std::string& name) {
        // The dump is kept in a named variable because looping directly over a member of the
        // temporary State() result would, before C++23, read it after its destruction.
        const nlohmann::json state = State();
        for (const auto& n : state["active"])
            if (n == name) return true;
        return false;
    }

    // The application is given a plain pointer to this member, so it must outlive the running
    // game.
    FakeHttp http;
    std::vector<std::string> warnings;
    rg::Log::Sink previousSink;
};

TEST_F(LeaderboardView, LoadingTextUntilASuccessfulReply) {
    StartGame("Anna B");
    EXPECT_EQ(http.sent, std::vector<std::string>{FetchUrl()});
    EXPECT_EQ(State()["requests"], nlohmann::json::array({std::string(kBase) + "<read>/pipe"}));
    // No reply at all, a failed transfer and a refusal of any status: none is a list, whatever its body.
    const struct {
        long status;
        const char* body;
        bool failed;
    } noList[] = {
        {0, "", true},
        {200, "", true},
        {403, "forbidden", false},
        {400, "bad name", false},
        {500, "storage error|1|1||1/1/2020\n", false},
        {404, "", false},
        {302, "Moved|5|5||\n", false},
        {0, "Bo|5000|5||\n", false},
    };
    bool first = true;
    for (const auto& reply : noList) {
        SCOPED_TRACE(std::to_string(reply.status) + " " + reply.body);
        // The first case answers the fetch sent by StartGame. Each later one needs a fetch of its
        // own, and since the case before it left the game waiting, the flag is cleared first.
        if (!first) {
            cj().puntuacionsPendentsDeMostrar = false;
            Refetch();
        }
        first = false;
        http.FinishLast(reply.status, reply.body, reply.failed);
        // More frames than a good reply needs, so an unchanged label means that the reply was
        // turned down and not merely that it is late.
        Frames(5);
        EXPECT_EQ(Label().text, "(Loading...)");
        EXPECT_EQ(Label().alignment, rg::TextAlign::TopCenter);
        EXPECT_TRUE(cj().puntuacionsPendentsDeMostrar);
        EXPECT_FALSE(RefreshClickable());
        EXPECT_FALSE(cj().rec->sincronitzatAmbVantel);
        EXPECT_EQ(State()["labels"]["TextTempsABatir"], "(Loading...)");
        EXPECT_FALSE(Active("NewRecord"));
    }
    cj().puntuacionsPendentsDeMostrar = false;
    Refetch();
    Reply("Bo|5000|5||1/2/2020 3:04:05 PM\n");
    // The reply writes the month first and the label the day first, so 1/2/2020 becomes 02/01/20.
    // The score is in milliseconds: 5000 gives 00:05.0.
    EXPECT_EQ(Label().text, Row(1, "Bo", "02/01/20", "00:05.0"));
    EXPECT_EQ(Label().alignment, rg::TextAlign::TopLeft);
    EXPECT_FALSE(cj().puntuacionsPendentsDeMostrar);
    EXPECT_TRUE(RefreshClickable());
    EXPECT_TRUE(cj().rec->sincronitzatAmbVantel);
    EXPECT_EQ(cj().rec->ultimTextPuntuacionsValid, Label().text);
    EXPECT_TRUE(warnings.empty());
}

// A successful reply holding text that has no row in it is no list either: the view keeps waiting,
// and a list shown before it stays shown.
TEST_F(LeaderboardView, AReplyWithoutARowIsNoList) {
    StartGame("Anna B");
    for (const char* body :
         {R"({"status":"accepted","entry":"0123456789abcdef","rank":1})", "{\"error\":\"no such route\"}\n",
          "<html><body>Bad gateway</body></html>\n", "just some words\nand more\n"}) {
        SCOPED_TRACE(body);
        // On the first pass the fetch from StartGame is still open. Clearing the flag allows a
        // second one, and Reply then answers the newer of the two.
        cj().puntuacionsPendentsDeMostrar = false;
        Refetch();
        Reply(body);
        Frames(2);
        EXPECT_FALSE(cj().vantelLeaderBoardObj->ToListHighToLow()) << "a JSON or text body is shown as rows";
        EXPECT_EQ(Label().text, "(Loading...)");
        EXPECT_TRUE(cj().puntuacionsPendentsDeMostrar);
    }
    cj().puntuacionsPendentsDeMostrar = false;
    Refetch();
    Reply("Zed|abc|7|X|1/2/2020\n");  // the service's five fields are a row whatever they hold
    // The score "abc" is not a number and counts as 0, which gives 00:00.0; the row itself is
    // kept.
    EXPECT_EQ(Label().text, Row(1, "Zed", "02/01/20", "00:00.0"));
    cj().vantelLeaderBoardObj->AddScoreWithPipe("Ann", 5);
    Reply(R"({"status":"queued"})");
    EXPECT_EQ(cj().vantelLeaderBoardObj->ToListHighToLow()->front().playerName, "Zed")
        << "the rows stay when a later reply holds none";
}

// Codes of any length are masked in one pass: a code that a mark contains is not searched for in it.
TEST_F(LeaderboardView, ShortCodesAreMaskedOnceAndNeverFreezeTheGame) {
    // The leftmost match is replaced first: in /abcd the code abc uses up the letters a, b and c,
    // so bcd no longer matches there and the d stays. Where both codes match at the same place the
    // longer one wins, so /read becomes <read> and not <write>d. Two equal codes give <write>.
    const struct {
        const char* write;
        const char* read;
        const char* url;
        const char* masked;
    } cases[] = {
        {"r", "e", "/lb/r/add-pipe/A/5", "/lb/<write>/add-pip<read>/A/5"},
        {"w", "e", "/lb/e/pipe", "/lb/<read>/pip<read>"},
        {"rite", "ead", "/lb/rite/read", "/lb/<write>/r<read>"},
        {"write", "read", "/lb/write/read/pipe", "/lb/<write>/<read>/pipe"},
        {"W", "r", "/lb/Wr/pipe", "/lb/<write><read>/pipe"},
        {"abc", "bcd", "/abcd/bcd", "/<write>d/<read>"},
        {"x", "x", "/x", "/<write>"},
        {"rea", "read", "/read/rea", "/<read>/<write>"},
    };
    StartGame("Anna B");
    // This reference belongs to the current scene and must not be used after the TearDown further
    // down; the second game's client is fetched through cj() again.
    vantelLeaderBoard& client = *cj().vantelLeaderBoardObj;
    for (const auto& c : cases) {
        client.privateCode = c.write;
        client.publicCode = c.read;
        EXPECT_EQ(client.Redact(c.url), c.masked) << c.write << " " << c.read;
    }
    GameFixture::TearDown();
    // The double outlives the scene. Emptying it lets the second game's first fetch be the whole
    // list, at index 0.
    http.sent.clear();
    http.requests.clear();

    // The same codes in the settings: the menu's first fetch logs and dumps its masked address.
    settings = "[leaderboard]\nbase_url = \"http://lb.test/lb/\"\npublic_code = \"e\"\nprivate_code = \"r\"\n";
    StartGame("Anna B", "menu");
    EXPECT_EQ(http.sent, std::vector<std::string>{"http://lb.test/lb/e/pipe"});
    // The one-letter code is masked wherever it occurs, also in the host name and in "pipe". The
    // address that was really sent, checked just before, is untouched.
    EXPECT_EQ(State()["requests"], nlohmann::json::array({"http://lb.t<read>st/lb/<read>/pip<read>"}));
    cj().vantelLeaderBoardObj->AddScoreWithPipe("Ann", 5);
    EXPECT_EQ(State()["requests"][1], "http://lb.t<read>st/lb/<write>/add-pip<read>/Ann/5");
}

// A successful reply without rows is a board that has no scores yet, not a missing reply.
TEST_F(LeaderboardView, AnEmptyBoardIsAReceivedEmptyList) {
    for (const char* body : {"", "\n", "\n\n\n"}) {
        SCOPED_TRACE(std::string("body of ") + std::to_string(std::string(body).size()) + " line feeds");
        StartGame("Anna B");
        Reply(body);
        EXPECT_EQ(Label().text, cj().li->GetLiteral("NoHiHaPuntuacions"));
        EXPECT_NE(Label().text, "(Loading...)");
        EXPECT_FALSE(cj().puntuacionsPendentsDeMostrar);
        EXPECT_TRUE(RefreshClickable());
        EXPECT_TRUE(cj().rec->sincronitzatAmbVantel);
        // An empty list and no list are different states: the optional must hold a value, and that
        // value must have no entries.
        ASSERT_TRUE(cj().rec->llistaRecords);
        EXPECT_TRUE(cj().rec->llistaRecords->empty());
        EXPECT_EQ(State()["shown"]["TextPuntuacions"], "There's no scores yet");

        // Refresh works and the save reports the score saved.
        Refetch();
        EXPECT_FALSE(RefreshClickable());
        Reply(body);
        EXPECT_TRUE(RefreshClickable());
        EndGame();
        Run("type InputNomUsuari Ann\nclick BtnGuardarPuntuacio\n");
        EXPECT_EQ(cj().dp->TextPuntuacioGuardada->text, cj().li->GetLiteral("TextPuntuacioGuardada"));
        EXPECT_TRUE(cj().hasGuardatPuntuacio);
        // Each body needs a fresh game. The double keeps its old requests, which does no harm
        // because Reply answers the last one.
        GameFixture::TearDown();
    }
    EXPECT_TRUE(warnings.empty());
}

TEST_F(LeaderboardView, RowsAndTheirHighlighting) {
    // The lower score comes first, so the expected order proves the sorting. A plus sign stands
    // for a space, and tenths are cut off, not rounded: 83456 ms is shown as 01:23.4.
    const std::string two = "Anna+B|83456|83|ES|3/7/2019 10:15:00\nBo+Ek|120500|120|SE|12/25/2018 9:01:02\n";
    // The own row needs an exact match of the decoded name, so "anna b" and "Anna" highlight
    // nothing, while a name listed twice is highlighted twice. Percent codes stay as they are.
    // Hours are dropped from the time: 3600000 ms shows 00:00.0, and 2147483647 ms, which is 596 h
    // 31 min 23.647 s, shows 31:23.6. The empty name with 7 ms ranks above Eve, whose score counts
    // as 0.
    const struct {
        const char* name;  // stored player name
        std::string reply;
        std::string text;
    } cases[] = {
        {"Anna B", two, Row(1, "Bo Ek", "25/12/18", "02:00.5") + OwnRow(2, "Anna B", "07/03/19", "01:23.4")},
        {"anna b", two, Row(1, "Bo Ek", "25/12/18", "02:00.5") + Row(2, "Anna B", "07/03/19", "01:23.4")},
        {"Anna", two, Row(1, "Bo Ek", "25/12/18", "02:00.5") + Row(2, "Anna B", "07/03/19", "01:23.4")},
        {"Bo Ek", two, OwnRow(1, "Bo Ek", "25/12/18", "02:00.5") + Row(2, "Anna B", "07/03/19", "01:23.4")},
        {"Anna B", "Anna B|1000|1||1/1/2020 1:00:00 AM\nCy|1500|1||1/1/2020\nAnna+B|2000|2||10/31/2021 1:00:00 AM\n",
         OwnRow(1, "Anna B", "31/10/21", "00:02.0") + Row(2, "Cy", "01/01/20", "00:01.5") +
             OwnRow(3, "Anna B", "01/01/20", "00:01.0")},
        {"Anna B", "Anna+B|59999|59||11/9/2023 1:00:00 PM", OwnRow(1, "Anna B", "09/11/23", "00:59.9")},
        {"Ann B ", "Ann+B+|3600000|3600||1/1/2020", OwnRow(1, "Ann B ", "01/01/20", "00:00.0")},
        {"Zoë 李", "Zo%c3%ab|61000|61|\nZoë+李|60000|60||2/29/2024 1:00:00 AM\n",
         Row(1, "Zo%c3%ab", "", "01:01.0") + OwnRow(2, "Zoë 李", "29/02/24", "01:00.0")},
        {"Eve", "Eve|abc|x|FR|1/2/2020\n|7|||\nMax|2147483647|0||12/31/9999",
         Row(1, "Max", "31/12/99", "31:23.6") + Row(2, "", "", "00:00.0") + OwnRow(3, "Eve", "02/01/20", "00:00.0")},
        // Only a refusal in the first row after the sort counts as one.
        {"Al", "Al|9000|9||1/1/2020\nERROR SAME REQUEST WITHIN A SECOND|5",
         OwnRow(1, "Al", "01/01/20", "00:09.0") + Row(2, kRefusal, "", "00:00.0")},
    };
    StartGame("");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        // The name is set before the reply is delivered, because the highlighting is decided when
        // the rows are written to the label.
        cj().nomUsuari = c.name;
        Reply(c.reply);
        EXPECT_EQ(Label().text, c.text);
        EXPECT_EQ(Label().alignment, rg::TextAlign::TopLeft);
        EXPECT_FALSE(cj().puntuacionsPendentsDeMostrar);
        // Opens the request that the next case will answer; the one opened after the last case
        // stays unanswered.
        Refetch();
    }
    EXPECT_TRUE(warnings.empty());
}

// Names are text: markup in a name is shown as typed and styles nothing, the rows' own markup still works.
TEST_F(LeaderboardView, MarkupInANameIsShownAsWritten) {
    StartGame("<b>Me");
    Reply("<size=400>BIG|9000|9||1/1/2020\n<color=red>Red</color><pos=0%>|8000|8||1/1/2020\n<b>Me|7000|7||1/1/2020\n");
    // The shown text is what a player reads: the rows' own tags are gone, with a tab between
    // columns, while tags typed in names remain as characters.
    EXPECT_EQ(State()["shown"]["TextPuntuacions"],
              "1. <size=400>BIG\t01/01/20\t00:09.0\n2. <color=red>Red</color><pos=0%>\t01/01/20\t00:08.0\n"
              "3. <b>Me\t01/01/20\t00:07.0\n");
    const auto runs = rg::ParseRichText(Label().text, Label().fontSize, Label().bold);
    for (const rg::RichRun& run : runs) {
        SCOPED_TRACE(run.text);
        // The rows only ever reduce the size, for the date, so a larger run could come only from
        // the <size=400> in a name.
        EXPECT_LE(run.size, Label().fontSize);
        EXPECT_FALSE(run.bold);
        if (run.text.find("Red") != std::string::npos) {
            EXPECT_NE(run.color, std::optional<rg::Color>(rg::Color{1, 0, 0, 1}));
        }
    }
    // The own row keeps its highlight around the literal name.
    EXPECT_NE(Label().text.find("<color=#C0ff00>3. "), std::string::npos);
    EXPECT_EQ(State()["labels"]["TextPuntuacions"], Label().text);
}

TEST_F(LeaderboardView, ShowsTheBestHundredAndRecordsEveryRow) {
    StartGame("P7");
    std::string reply;
    for (int i = 1; i <= 150; ++i)
        reply += "P" + std::to_string(i) + "|" + std::to_string(i * 1000) + "|" + std::to_string(i) + "||1/1/2020\n";
    // With scores of i seconds, player Pi takes place 151 - i: P150 is first, P51 is the hundredth
    // and P7 is at place 144.
    Reply(reply);
    std::vector<std::string> lines;
    std::istringstream text(Label().text);
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 100u);
    EXPECT_EQ(Label().text.back(), '\n');
    EXPECT_EQ(lines.front() + "\n", Row(1, "P150", "01/01/20", "02:30.0"));
    EXPECT_EQ(lines.back() + "\n", Row(100, "P51", "01/01/20", "00:51.0"));
    // The "<" that follows the name in a row ends the search text, so that "P7<" does not match
    // P70 to P79.
    EXPECT_EQ(Label().text.find("P50<"), std::string::npos);
    EXPECT_EQ(Label().text.find("P7<"), std::string::npos);  // the own row is beyond the hundredth
    const Records& rec = *cj().rec;
    ASSERT_TRUE(rec.llistaRecords);
    // The limit of a hundred applies to the label alone; the records keep all 150 rows, best
    // first.
    ASSERT_EQ(rec.llistaRecords->size(), 150u);
    EXPECT_EQ(rec.llistaRecords->front(), DateTime{150'000 * DateTime::TicksPerMillisecond});
    EXPECT_EQ(rec.llistaRecords->back(), DateTime{1'000 * DateTime::TicksPerMillisecond});
}

// A hundred rows do not fit the card: a drag and the wheel scroll them in a headless run, within
// the content that the UI layout step measured from the fonts.
TEST_F(LeaderboardView, AHundredRowsScrollWithADragAndTheWheel) {
    StartGame("P7", "menu");
    Run("click BtnPuntuacions");
    std::string reply;
    for (int i = 1; i <= 100; ++i)
        reply += "P" + std::to_string(i) + "|" + std::to_string(i * 1000) + "|" + std::to_string(i) + "||1/1/2020\n";
    Reply(reply);
    ASSERT_TRUE(Active("PantallaPuntuacions"));
    auto offset = [&] { return State()["scroll"]["TextPuntuacions"].get<double>(); };
    EXPECT_EQ(offset(), 0);
    const float box = 960;  // the label's height in reference pixels
    EXPECT_GT(Label().contentHeight, 100 * 36) << "a hundred lines of 36 px text";

    // Heights count upwards, so going from 800 to 1150 is a drag up by 350. A frame after each
    // move lets the game handle the moves one by one.
    Run("down 500 800\nframes 1\nmove 500 1100\nframes 1\nmove 500 1150\nframes 1\nup\nframes 1");
    EXPECT_NEAR(offset(), 350, 0.01) << "dragged up by 350: the lines follow the finger";
    // A wheel step is worth 80 pixels here: 350 - 2 * 80 = 190.
    Run("wheel 500 1000 2\nframes 1");
    EXPECT_NEAR(offset(), 190, 0.01) << "two steps away from the user: back towards the top";
    Run("wheel 500 1000 -1000\nframes 1");
    // The furthest offset is the content height less the visible height, which puts the last line
    // at the bottom edge of the label.
    EXPECT_NEAR(offset(), Label().contentHeight - box, 0.01) << "stops at the last line";
    Run("down 500 1500\nframes 1\nmove 500 700\nframes 1\nup\nframes 1");
    EXPECT_NEAR(offset(), Label().contentHeight - box - 800, 0.01);
    Run("wheel 500 1000 1000\nframes 1");
    EXPECT_EQ(offset(), 0) << "stops at the first line";
    Run("wheel 500 300 -5\nframes 1");
    EXPECT_EQ(offset(), 0) << "the wheel outside the label scrolls nothing";
}

TEST_F(LeaderboardView, RefusalBeforeAnyValidReplyEmptiesTheLabelAndEndsTheWait) {
    StartGame("Anna B");
    Frames(2);
    ASSERT_EQ(Label().text, "(Loading...)");
    Reply(std::string(kRefusal) + "\n");
    // There is no earlier valid text to go back to, so the label is emptied, but the wait ends and
    // refreshing is possible again.
    EXPECT_EQ(Label().text, "");
    EXPECT_EQ(Label().alignment, rg::TextAlign::TopCenter);
    EXPECT_EQ(warnings, std::vector<std::string>{kWarning});
    EXPECT_FALSE(cj().puntuacionsPendentsDeMostrar);
    EXPECT_TRUE(RefreshClickable());
    EXPECT_FALSE(cj().rec->sincronitzatAmbVantel);
    EXPECT_FALSE(cj().rec->llistaRecords);
    EXPECT_FALSE(cj().rec->ultimTextPuntuacionsValid);
    Frames(5);
    EXPECT_EQ(warnings.size(), 1u);  // not polled any more
}

TEST_F(LeaderboardView, RefusalAfterAValidReplyShowsTheLastValidText) {
    StartGame("Anna B");
    Reply("Anna+B|83456|83|ES|3/7/2019 10:15:00\nBo|1000|1||1/1/2020\n");
    const std::string valid = Label().text;
    const std::vector<DateTime> records = *cj().rec->llistaRecords;
    // In the second reply the refusal is part of a longer name and is not on the first line. Its
    // 123456 beats Bo's 99999, so it is first after sorting and the whole reply counts as a
    // refusal.
    for (const std::string& refusal :
         {std::string(kRefusal) + "|0|0||\n",
          "Bo|99999|1||1/1/2020\nxx " + std::string(kRefusal) + " yy|123456|1||1/1/2020\n"}) {
        SCOPED_TRACE(refusal);
        cj().dp->ObrirPuntuacions();  // empties the label and fetches again
        Frames(1);
        EXPECT_EQ(Label().text, "(Loading...)");
        http.AnswerLast(refusal);
        Frames(1);  // the reply arrives after this frame's view step, which showed the loading text again
        // The view itself sets TopLeft or TopCenter in these tests. A third value shows that
        // bringing back the last valid text leaves the alignment alone.
        Label().alignment = rg::TextAlign::BottomCenter;
        Frames(1);
        EXPECT_EQ(Label().text, valid);
        EXPECT_EQ(Label().alignment, rg::TextAlign::BottomCenter);
        EXPECT_EQ(*cj().rec->llistaRecords, records);
        EXPECT_EQ(cj().rec->ultimTextPuntuacionsValid, valid);
        EXPECT_FALSE(cj().puntuacionsPendentsDeMostrar);
        EXPECT_TRUE(RefreshClickable());
    }
    // The outer brackets are needed because the macro would otherwise split its arguments at the
    // comma inside the braces.
    EXPECT_EQ(warnings, (std::vector<std::string>{kWarning, kWarning}));
}

TEST_F(LeaderboardView, ClientBuildsTheRequestsAndKeepsTheLastReply) {
    StartGame("");
    vantelLeaderBoard& client = *cj().vantelLeaderBoardObj;
    Reply("Old|1|1||\n");
    // Slashes and bars are removed, a space becomes a plus sign, and other special bytes turn into
    // lowercase percent codes, one for each UTF-8 byte: ë gives %c3%ab. The characters ()~-_.*
    // pass unchanged. A name with nothing left is still sent, with an empty part in the address.
    const struct {
        const char* name;
        const char* wire;
    } names[] = {
        {"Ann B", "Ann+B"},
        {"Ann /Bo|b", "Ann+Bob"},
        {"Zoë", "Zo%c3%ab"},
        {"//||", ""},
        {"a&b=c!'\"()~-_.*", "a%26b%3dc%21%27%22()~-_.*"},
        {"\t\x7f\xf0\x9f\x8e\xb2", "%09%7f%f0%9f%8e%b2"},
    };
    int score = 83456;
    for (const auto& n : names) {
        client.AddScoreWithPipe(n.name, score);
        EXPECT_EQ(http.sent.back(), AddUrl(n.wire, score)) << n.name;
        ++score;
    }
    EXPECT_EQ(client.HighScores(), "Old|1|1||\n");  // an add leaves the last reply alone

    const size_t add = http.requests.size() - 1;
    client.GetScores();
    EXPECT_EQ(http.sent.back(), FetchUrl());
    // Unlike an add, a fetch drops the last reply as soon as it is sent, before an answer exists.
    EXPECT_EQ(client.HighScores(), "");
    const size_t fetch = http.requests.size() - 1;
    http.Answer(fetch, "Fetched|2|2||\n");
    Frames(1);
    EXPECT_EQ(client.HighScores(), "Fetched|2|2||\n");
    http.Answer(add, "Added|3|3||\n");
    Frames(1);
    EXPECT_EQ(client.HighScores(), "Added|3|3||\n");  // whichever reply arrives last
    ASSERT_TRUE(client.ToListHighToLow());
    EXPECT_EQ(client.ToListHighToLow()->front().playerName, "Added");  // parsed again on every call

    // Replies that arrive between the same two frames count in the order they completed.
    for (const bool fetchFirst : {true, false}) {
        SCOPED_TRACE(fetchFirst ? "fetch completes first" : "add completes first");
        client.AddScoreWithPipe("Ann", 1);
        const size_t addIndex = http.requests.size() - 1;
        client.GetScores();
        const size_t fetchIndex = http.requests.size() - 1;
        // The add is sent first in both rounds and just the order of completion is swapped, so the
        // expected "Second" cannot come from the sending order.
        http.Answer(fetchFirst ? fetchIndex : addIndex, "First|1|1||\n");
        http.Answer(fetchFirst ? addIndex : fetchIndex, "Second|2|2||\n");
        Frames(1);
        EXPECT_EQ(client.HighScores(), "Second|2|2||\n");
    }

    const auto requests = State()["requests"];
    ASSERT_EQ(requests.size(), http.sent.size());
    // Index 0 is the fetch sent at the start, so the first add is at index 1.
    EXPECT_EQ(requests[1], std::string(kBase) + "<write>/add-pipe/Ann+B/83456");
    EXPECT_EQ(requests.back(), std::string(kBase) + "<read>/pipe");
}

// The save report tells whether the list had arrived in this scene, not whether the add succeeded.
class SaveReport : public LeaderboardView, public ::testing::WithParamInterface<bool> {};

TEST_P(SaveReport, SendsTheTimeOnceAndReportsBySynchronisation) {
    const bool synced = GetParam();
    StartGame("Old Name");
    if (synced) Reply("Bo|120500|120|SE|12/25/2018 9:01:02\n");
    Frames(30);
    EndGame();
    EXPECT_TRUE(Active("FormulariGuardarPuntuacio"));
    EXPECT_TRUE(Active("BtnContinuarVideo"));
    EXPECT_EQ(cj().dp->InputNomUsuari->text(), "Old Name");
    Run("type InputNomUsuari Ann B\nclick BtnGuardarPuntuacio\n");

    const int ms = State()["tempsJocMs"];
    ASSERT_GT(ms, 0);
    std::vector<std::string> expected = {FetchUrl(), AddUrl("Ann+B", ms)};
    if (synced) expected.push_back(FetchUrl());  // otherwise the first fetch is still pending
    EXPECT_EQ(http.sent, expected);
    EXPECT_EQ(cj().nomUsuari, "Ann B");
    EXPECT_EQ(nlohmann::json::parse(std::ifstream(dir / "prefs.json"))["NomUsuari"], "Ann B");
    EXPECT_FALSE(Active("FormulariGuardarPuntuacio"));
    EXPECT_FALSE(Active("BtnContinuarVideo"));
    EXPECT_TRUE(cj().dp->TextPuntuacioGuardada->gameObject().ActiveSelf());
    const std::string saved = cj().li->GetLiteral("TextPuntuacioGuardada");
    const std::string notSaved = cj().li->GetLiteral("TextPuntuacioNoGuardada");
    // If the two texts were equal, the check that follows could not tell the two outcomes apart.
    ASSERT_NE(saved, notSaved);
    EXPECT_EQ(cj().dp->TextPuntuacioGuardada->text, synced ? saved : notSaved);
    EXPECT_EQ(cj().hasGuardatPuntuacio, synced);

    // The add's reply is the updated list; the view shows whichever reply it finds.
    http.Answer(1, "Ann+B|" + std::to_string(ms) + "|0||1/1/2020\nBo|120500|120|SE|12/25/2018 9:01:02\n");
    if (synced) http.AnswerLast("Ann+B|" + std::to_string(ms) + "|0||1/1/2020\nBo|120500|120|SE|12/25/2018 9:01:02\n");
    Frames(2);
    // The short game lasts well under Bo's 120500 ms, so the new score comes second. Its time
    // depends on the run and is therefore formatted with the game's own functions.
    EXPECT_EQ(Label().text, Row(1, "Bo", "25/12/18", "02:00.5") +
                                OwnRow(2, "Ann B", "01/01/20", Utils::DateTimeToString(Utils::IntToDateTime(ms))));
    EXPECT_FALSE(cj().puntuacionsPendentsDeMostrar);
}

INSTANTIATE_TEST_SUITE_P(BeforeAndAfterTheList, SaveReport, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ListReceived" : "NoListYet"; });

TEST_F(LeaderboardView, NameCheckOnEveryChange) {
    StartGame("");
    EndGame();
    EXPECT_FALSE(Active("BtnGuardarPuntuacio"));  // the stored name is empty
    const rg::Color white = rg::Color::White(), red = Colors::colorInputIncorrecte();
    // The steps run in one form, so their order matters: "Ann B" after "Ann B." proves that the
    // red background goes away again. An empty name hides the save button without turning red,
    // whereas a name of spaces is accepted. One refused character is enough, wherever it stands.
    const struct {
        std::string text;
        bool saveShown;
        rg::Color background;
    } steps[] = {
        {"Ann B", true, white},
        {"Ann B.", false, red},
        {"Ann B", true, white},
        {"", false, white},
        {"+", false, red},
        {"a/b", false, red},
        {"a\\b", false, red},
        {"a|b", false, red},
        {"#1", false, red},
        {"a*", false, red},
        {"12:30", false, red},
        {"why?", false, red},
        {"100%", false, red},
        {"J.R.", false, red},
        {"   ", true, white},
        {"Zoë Ñú 李小龍 🎲", true, white},
        {"&!@<>=;,'\"[]{}^`", true, white},
        {"~$ ()-_", true, white},
        {std::string(16, 'n'), true, white},
        {"x.+/", false, red},
        {"ok", true, white},
    };
    rg::Image& background = *cj().dp->InputNomUsuari->gameObject().GetComponent<rg::Image>();
    for (const auto& s : steps) {
        SCOPED_TRACE(s.text);
        Run("type InputNomUsuari " + s.text + "\n");
        // Makes sure that the field took the text unchanged, also blanks and multi-byte
        // characters, before the outcome of the check is judged.
        EXPECT_EQ(cj().dp->InputNomUsuari->text(), s.text);
        EXPECT_EQ(Active("BtnGuardarPuntuacio"), s.saveShown);
        EXPECT_EQ(background.color, s.background);
    }
    // Typing sends nothing: the one request is the fetch from the start of the game.
    EXPECT_EQ(http.sent.size(), 1u);
}

}  // namespace
