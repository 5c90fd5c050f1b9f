// The verified board's lists and the day's game, against the board's routes answered in-process:
// the menu's button for the day's game and --daily starting it on a daily ticket (its seed, its
// start, its replay sent as any verified game), the Top 100's tabs (all time, week, month, the day)
// with their titles, the player's own rank under a list that does not hold the name, and every
// failure answer leaving a clear line and the game going on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VerifiedBoardGame.h"
#include "game/Utils.h"
#include "scene/SceneContext.h"

namespace {

using Answer = FakeVerifiedService::Answer;
using nlohmann::json;

// Builds one row in the shape the board's lists carry. The rank is written only when above 0, so
// rows made for the lists have no such key and only the rows of a rank answer do. The date is the
// same on every row, so no test can tell rows apart by it.
json Row(const char* id, const std::string& name, int timeMs, int rank = 0) {
    json row = {{"id", id}, {"name", name}, {"timeMs", timeMs}, {"date", "2027-01-02T08:00:00Z"}};
    if (rank > 0) row["rank"] = rank;
    return row;
}

// Shared by the tests below, which click through the real menu by script, then check two sides:
// what the player would see, read from the state dump and the scene's labels, and what the service
// was asked, read from its record of calls.
class VerifiedBoardViews : public VerifiedBoardGame {
protected:
    // The menu with a saved name, the probe and the tickets answered.
    void StartNamed(const std::string& name, const std::string& lang = "en") {
        // The name is pasted into the saved settings as it stands, so one holding a quote or a
        // backslash would break the JSON. An empty name stands for a player who has not saved one.
        Start("menu", R"({"NoEsLaPrimeraPartida":1,"NomUsuari":")" + name + R"("})", lang, 7);
        // Goes between Start and the frames: the answers the tests wait for come while the frames
        // run, so the service must be in place before the first of them.
        rg::Application::Get().http = &service;
        Frames(3);
    }
    void OpenVerifiedTop() { Run("click BtnPuntuacions\nframes 1\nclick BtnTaulerVerificat\nframes 1\n"); }
    std::string Rows() { return State()["labels"]["TextPuntuacionsVerificades"]; }
    // Gives an empty string both when the label is missing and when it is hidden, so an empty
    // result means the player sees no notice, even if a hidden label still holds text.
    std::string Notice() {
        const rg::Text* label = SceneIndex::Find()->Label("AvisPartidaDiaria");
        return label && label->gameObject().ActiveInHierarchy() ? label->text : "";
    }
    // Answers one route (its path, query included) with `answer`; the rest as usual.
    void Answering(const std::string& route, const Answer& answer) {
        // The route and the answer are captured by value because the service keeps this function
        // after the call returns. There is one such slot: a second call replaces the first rule,
        // and assigning a new service drops it, so tests reset the service first and set the rule
        // after. The route is compared whole and the method is not looked at; an empty optional
        // lets the usual answer through.
        service.instead = [route, answer](const FakeVerifiedService::Call& c) -> std::optional<Answer> {
            if (c.route == route) return answer;
            return std::nullopt;
        };
    }
};

TEST_F(VerifiedBoardViews, TheDaysGameIsPlayedOnItsTicketsSeedAndSentToTheService) {
    StartNamed("");
    ASSERT_TRUE(Active(State(), "BtnPartidaDiaria"));
    EXPECT_EQ(State()["labels"]["BtnPartidaDiariaText"], "Daily game");
    EXPECT_EQ(Verified()["daily"], "none");

    Run("click BtnPartidaDiaria\n");
    // The click alone sends the request; the game cannot start until the frames that follow bring
    // the answer.
    EXPECT_EQ(service.Count("POST tickets?board=daily"), 1u);
    Run("frames 3\n");
    ASSERT_EQ(State()["estat"], "Jugant") << "the game starts once the day's ticket is in hand";
    ASSERT_EQ(service.dailyTickets.size(), 2u) << "the one played and one ahead of a restart";
    // The tickets are kept in the order they were issued: index 0 is the one being played, index 1
    // the one asked for ahead of a restart.
    const std::string daily = service.dailyTickets[0];
    EXPECT_EQ(runtime->Recorder().Current().header.seed, service.daySeed);
    EXPECT_EQ(service.Count("POST tickets/" + daily + "/start"), 1u);
    EXPECT_EQ(Verified()["daily"], "playing");
    EXPECT_EQ(Verified()["dailyGame"], true);
    EXPECT_EQ(Verified()["day"], "2027-01-02");
    EXPECT_EQ(Verified()["game"], "started");
    EXPECT_EQ(Verified()["ticket"], "held") << "the ordinary ticket waits for the next ordinary game";

    Run("tap-cell 3 3\nseconds 1\nball 7 0 5 0\nseconds 2\n");
    ASSERT_EQ(State()["estat"], "JocAcabat");
    // Read before the save, because the request sent by the save must carry this very number of
    // milliseconds.
    const int timeMs = State()["tempsJocMs"];
    Save("Dee");
    const FakeVerifiedService::Call* sent = service.Last("POST", "tickets/" + daily + "/replay");
    ASSERT_NE(sent, nullptr);
    // The name and the time travel in the query and the body holds only the replay, so the seed
    // has to be checked by decoding the body.
    EXPECT_EQ(sent->route, "tickets/" + daily + "/replay?name=Dee&time=" + std::to_string(timeMs));
    const auto replay = Decoded(sent->body);
    ASSERT_TRUE(replay);
    EXPECT_EQ(replay->header.seed, service.daySeed);
    Run("seconds 5\n");
    EXPECT_EQ(Verified()["status"], "accepted");
    EXPECT_EQ(Verified()["rank"], 3);
    // The whole dump is searched as text, so the ticket would be found under whichever key it
    // turned up.
    const std::string dump = State().dump();
    EXPECT_EQ(dump.find(daily), std::string::npos) << "the day's ticket is masked too";
    // The list is filled by hand and does not follow from the verdict's rank of 3: its single row
    // has no rank of its own and shows as "1." from its place in the list.
    service.dayTop = json::array({Row("00000000000000d1", "Dee", timeMs)});
    Run("click BtnPuntuacionsGameOver\nframes 2\n");
    EXPECT_EQ(Verified()["board"], "verified") << "the day's game is ranked on the day's list";
    EXPECT_EQ(Verified()["view"], "day");
    EXPECT_NE(Rows().find("1. Dee"), std::string::npos) << Rows();
    Run("click BtnTancarPuntuacions\nframes 1\n");

    // Restarted, the day's game is the day's again, verified on the ticket asked for as it started.
    Run("click BtnReiniciarGameOver\nframes 2\nclick btnSi\nframes 2\n");
    ASSERT_EQ(State()["estat"], "Jugant");
    EXPECT_EQ(runtime->Recorder().Current().header.seed, service.daySeed);
    // The restart uses up the ticket at index 1, and starting it has a third one asked for, which
    // is the one the menu's button plays further down.
    EXPECT_EQ(service.Count("POST tickets/" + service.dailyTickets[1] + "/start"), 1u);
    EXPECT_EQ(Verified()["dailyGame"], true);

    // Left for the menu: the button plays the ticket in hand without asking for one.
    Run("back\nframes 1\nclick BtnMenuPrincipalPausa\nframes 1\nclick btnSi\nframes 2\n");
    ASSERT_EQ(State()["estat"], "MenuPrincipal");
    EXPECT_EQ(Verified()["daily"], "none");
    ASSERT_EQ(service.dailyTickets.size(), 3u);
    Run("click BtnPartidaDiaria\nframes 2\n");
    ASSERT_EQ(State()["estat"], "Jugant");
    // Counted through: one for the first click, one ahead during that game, one more ahead when
    // the restart took the second, and now a fourth as the third is taken. Had the button asked
    // for its own ticket, there would be five.
    EXPECT_EQ(service.Count("POST tickets?board=daily"), 4u) << "only the one ahead of a restart";
    EXPECT_EQ(service.Count("POST tickets/" + service.dailyTickets[2] + "/start"), 1u);

    Run("back\nframes 1\nclick BtnMenuPrincipalPausa\nframes 1\nclick btnSi\nframes 2\nclick BtnJugar\nframes 1\n");
    // The first ordinary seed is still the one used, which shows that three daily games in between
    // neither spent nor replaced the ordinary ticket.
    EXPECT_EQ(runtime->Recorder().Current().header.seed, service.seeds[0]) << "Play plays the ordinary ticket";
    EXPECT_EQ(Verified()["dailyGame"], false);
}

TEST_F(VerifiedBoardViews, TheDaysButtonSharesTheLastRowWithExitOrTakesItsPlace) {
    auto rect = [](const char* name) {
        return SceneIndex::Find()->Object(name)->GetComponent<rg::RectTransform>()->rect;
    };
    // The caption has a rectangle of its own, found through the button's Text child, so a button
    // in the right place does not prove that its caption moved along with it.
    auto captionRect = [](const char* name) {
        return SceneIndex::Find()
            ->Object(name)
            ->GetComponentInChildren<rg::Text>()
            ->gameObject()
            .GetComponent<rg::RectTransform>()
            ->rect;
    };
    for (const bool quit : {true, false}) {
        SCOPED_TRACE(quit ? "window" : "page");
        // Set before the menu starts, so that each pass lays the menu out for its own case, with
        // an exit button or without one.
        canQuit = quit;
        service = FakeVerifiedService();
        // With no reply to the day's ticket the click leaves the menu up and brings out the
        // notice, so the buttons and the notice can be measured together. It comes after the
        // service is replaced, which would have wiped the rule.
        Answering("tickets?board=daily", Answer::NoReply());
        StartNamed("");
        Run("click BtnPartidaDiaria\nframes 2\n");  // the notice shows too
        const rg::UiRect button = rect("BtnPartidaDiaria"), hide = rect("BtnOcultarMenu"), about = rect("BtnCredits"),
                         top = rect("BtnPuntuacions");
        // Heights grow upwards, and the step between two rows is taken from the menu itself. If
        // Hide menu stood at 300 and the row above it at 360, the step would be 60 and this button
        // would have to stand at 240.
        EXPECT_EQ(button.y, hide.y - (top.y - hide.y)) << "the row under Hide menu";
        EXPECT_EQ(captionRect("BtnPartidaDiaria").x, button.x) << "the caption moves with its button";
        if (quit) {
            const rg::UiRect exit = rect("BtnSortir");
            EXPECT_EQ(button.x, about.x);
            EXPECT_EQ(exit.x, hide.x);
            EXPECT_EQ(exit.y, button.y);
            EXPECT_EQ(captionRect("BtnSortir").x, exit.x);
        } else {
            EXPECT_EQ(button.x + button.w / 2, Layout::ScreenW / 2) << "alone, centred";
        }
        const rg::UiRect notice =
            SceneIndex::Find()->Label("AvisPartidaDiaria")->gameObject().GetComponent<rg::RectTransform>()->rect;
        EXPECT_LE(notice.y + notice.h, button.y) << "under the buttons";
        EXPECT_GE(notice.y, 150) << "above the banner's strip";
    }
    canQuit = true;
}

TEST_F(VerifiedBoardViews, TheDailyOptionStartsTheDaysGameOnceTheServiceAnswers) {
    daily = true;
    Start("menu", R"({"NoEsLaPrimeraPartida":1})", "en", 7);
    rg::Application::Get().http = &service;
    // Start by itself must not begin the game: the option has to wait for the service, which has
    // answered nothing yet.
    EXPECT_EQ(State()["estat"], "MenuPrincipal");
    Run("frames 4\n");
    // The order matters: the day's ticket is wanted only after the service has said what it
    // offers. When that first request is refused, no ticket is asked for at all, as a later test
    // checks.
    EXPECT_EQ(service.Routes().at(0), "GET info");
    EXPECT_EQ(service.Count("POST tickets?board=daily"), 2u) << "the one played and one ahead of a restart";
    ASSERT_EQ(State()["estat"], "Jugant");
    EXPECT_EQ(runtime->Recorder().Current().header.seed, service.daySeed);
    EXPECT_EQ(Verified()["dailyGame"], true);
    daily = false;
}

TEST_F(VerifiedBoardViews, EachListShowsUnderItsTabAndTitleAndItsRowsAreWatched) {
    canWatchLastGame = true;
    // Every list has names of its own, so rows shown under the wrong tab cannot pass for the right
    // ones.
    service.top = json::array({Row("00000000000000a1", "Ann", 90000)});
    service.weekTop = json::array({Row("00000000000000b1", "Bea", 80000), Row("00000000000000b2", "Cid", 70000)});
    service.monthTop = json::array({Row("00000000000000c1", "Cai", 60000)});
    service.dayTop = json::array({Row("00000000000000d1", "Dan", 50000), Row("00000000000000d2", "Eve", 40000)});
    service.replays["00000000000000d2"] = "the day's game";
    StartNamed("Ann");
    OpenVerifiedTop();
    EXPECT_EQ(Verified()["view"], "all");
    EXPECT_TRUE(Active(State(), "BtnVistaDia"));

    // The all-time list comes last although it is the one that opens first, so it too is reached
    // by a click from another list.
    const struct {
        const char* tab;
        const char* view;
        const char* route;
        const char* title;
        const char* firstRow;
        size_t rows;
    } cases[] = {
        {"BtnVistaSetmana", "week", "GET week", "Top of the week", "1. Bea", 2},
        {"BtnVistaMes", "month", "GET month", "Top of the month", "1. Cai", 1},
        {"BtnVistaDia", "day", "GET daily", "Daily game 02/01/27", "1. Dan", 2},
        {"BtnVistaSempre", "all", "GET top", "Verified Top 100", "1. Ann", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tab);
        // Counted before the click because the all-time list was already fetched on opening. The
        // count must then grow by exactly one, so a tab asks the service afresh instead of showing
        // rows kept from before.
        const size_t asked = service.Count(c.route);
        Run(std::string("click ") + c.tab + "\nframes 1\n");
        EXPECT_EQ(service.Count(c.route), asked + 1);
        const json dump = State();
        EXPECT_EQ(dump["verified"]["view"], c.view);
        EXPECT_EQ(dump["verified"]["entries"], c.rows);
        EXPECT_EQ(dump["labels"]["TitolPuntuacions"], c.title);
        EXPECT_NE(Rows().find(c.firstRow), std::string::npos) << Rows();
    }
    EXPECT_EQ(Verified()["dayRows"], json::array({{{"id", "00000000000000d1"}, {"name", "Dan"}, {"timeMs", 50000}},
                                                  {{"id", "00000000000000d2"}, {"name", "Eve"}, {"timeMs", 40000}}}))
        << "the day's rows stay in the dump when another list shows";
    // This is the exact all-time request. The week, month and day lists do not hold Ann, and a
    // rank asked for on those has a further part in its query, so it would not be counted here.
    EXPECT_EQ(service.Count("GET rank?name=Ann"), 0u) << "the name is in the list: no rank asked for";

    // The choice starts on the first row, d1, and one step moves it to d2, whose replay is the one
    // that must be fetched. The text stored for it is no real replay, so "ready" tells only that
    // the download came.
    Run("click BtnVistaDia\nframes 1\nclick BtnVerificadaSeguent\nclick BtnVeureVerificada\nframes 1\n");
    EXPECT_EQ(service.Count("GET entries/00000000000000d2/replay"), 1u) << "the chosen row of the day's board";
    EXPECT_EQ(Verified()["watch"], "ready");
    canWatchLastGame = false;
}

TEST_F(VerifiedBoardViews, TheTabsAndTitlesSpeakThePlayersLanguage) {
    const struct {
        const char* lang;
        std::vector<const char*> tabs;
        const char* weekTitle;
        const char* dayTitle;
        const char* rank;
    } cases[] = {
        {"ca", {"Sempre", "Setmana", "Mes", "Del dia"}, "Top de la setmana", "Repte del 02/01/27", "El teu lloc: 7"},
        {"es", {"Siempre", "Semana", "Mes", "Del día"}, "Top de la semana", "Reto del 02/01/27", "Tu puesto: 7"},
        {"en", {"All time", "Week", "Month", "Daily"}, "Top of the week", "Daily game 02/01/27", "Your rank: 7"},
    };
    const char* tabs[] = {"BtnVistaSempre", "BtnVistaSetmana", "BtnVistaMes", "BtnVistaDia"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        service = FakeVerifiedService();
        // The key is the query of the rank request, letter for letter: the name, then the day. The
        // name is missing from the day's list, which is what makes the game ask for the rank.
        service.ranks["name=Zoe&date=2027-01-02"] = {{"rank", 7},
                                                     {"rows", json::array({Row("00000000000000e7", "Zoe", 1000, 7)})}};
        StartNamed("Zoe", c.lang);
        Run("click BtnPuntuacions\nframes 1\n");
        OpenVerifiedTop();
        // A tab's caption is filed in the dump under the button's name with "Text" added; the
        // names and the expected words must stay in the same order.
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(State()["labels"][std::string(tabs[i]) + "Text"], c.tabs[i]);
        Run("click BtnVistaSetmana\nframes 1\n");
        EXPECT_EQ(State()["labels"]["TitolPuntuacions"], c.weekTitle);
        Run("click BtnVistaDia\nframes 2\n");
        EXPECT_EQ(State()["labels"]["TitolPuntuacions"], c.dayTitle);
        EXPECT_NE(Rows().find(c.rank), std::string::npos) << Rows();
    }
}

TEST_F(VerifiedBoardViews, YourRankIsShownUnderTheListWhenTheNameIsNotInIt) {
    service.top = json::array({Row("00000000000000a1", "Ann", 90000), Row("00000000000000a2", "Bob", 80000)});
    service.weekTop = service.top;
    // The space in the name is sent as a plus sign, and the all-time query has nothing after the
    // name.
    service.ranks["name=Zoe+Q"] = {
        {"rank", 250},
        {"rows", json::array({Row("00000000000000f1", "Yan", 3100, 249), Row("00000000000000f2", "Zoe Q", 3000, 250),
                              Row("00000000000000f3", "Abe", 2900, 251)})}};
    // Weeks are counted as in ISO 8601, where a week belongs to the year that holds its Thursday.
    // The board's day, 2 January 2027, is a Saturday; its Thursday is 31 December 2026, so the
    // week is the 53rd of 2026 and not the first of 2027.
    service.ranks["name=Zoe+Q&week=2026-W53"] = {{"rank", 3},
                                                 {"rows", json::array({Row("00000000000000f4", "Zoe Q", 3000, 3)})}};
    StartNamed("Zoe Q");
    OpenVerifiedTop();
    Run("frames 1\n");
    EXPECT_EQ(service.Count("GET rank?name=Zoe+Q"), 1u);
    const json rank = Verified()["yourRank"];
    ASSERT_TRUE(rank.is_object()) << Verified().dump();
    EXPECT_EQ(rank["rank"], 250);
    ASSERT_EQ(rank["rows"].size(), 3u);
    EXPECT_EQ(rank["rows"][1], (json{{"id", "00000000000000f2"}, {"name", "Zoe Q"}, {"timeMs", 3000}, {"rank", 250}}));
    const std::string rows = Rows();
    // The heading's place splits the text in two: the list has to come before it, and the searches
    // for the neighbouring rows start from it, so a match higher up does not count.
    const size_t heading = rows.find("\n<b>Your rank: 250</b>\n");
    ASSERT_NE(heading, std::string::npos) << rows;
    // If Bob were missing, find would give the largest possible value and this check would fail as
    // well.
    EXPECT_LT(rows.find("2. Bob"), heading) << "under the list";
    EXPECT_NE(rows.find("249. Yan", heading), std::string::npos);
    EXPECT_NE(rows.find("<color=#C0ff00>250. Zoe Q", heading), std::string::npos) << "the player's own row in lime";
    EXPECT_NE(rows.find("251. Abe", heading), std::string::npos);

    Run("click BtnVistaSetmana\nframes 1\n");
    EXPECT_EQ(service.Count("GET rank?name=Zoe+Q&week=2026-W53"), 1u) << "the rank on the list in view";
    EXPECT_EQ(Verified()["yourRank"]["rank"], 3);

    // A name with no row on the day's board: nothing under the list.
    Run("click BtnVistaDia\nframes 1\n");
    EXPECT_EQ(service.Count("GET rank?name=Zoe+Q&date=2027-01-02"), 1u);
    // Rank 0 is an answer saying the name has no row, and the dump still holds an object. A rank
    // that could not be had leaves null there instead, as the last test checks.
    EXPECT_EQ(Verified()["yourRank"]["rank"], 0);
    // Compared whole rather than searched, so a heading or a stray row under the line would fail
    // it.
    EXPECT_EQ(Rows(), "There's no scores yet");
}

// The service's failure answers: a clear line where the player looks, the game going on.
TEST_F(VerifiedBoardViews, TheDaysGameRefusedOrUnansweredSaysWhyInOneLine) {
    // The cases fall in two kinds. An unknown route, or a ticket without the board and date
    // fields, means the day's game does not exist here, and the button goes. A refusal, a ticket
    // with a malformed id or silence may pass, so the button stays for another try.
    const struct {
        const char* what;
        Answer answer;
        const char* notice;
        const char* state;
        bool buttonStays;
    } cases[] = {
        {"no day's board", Answer::With(404, R"({"error":"no such route"})"),
         "The daily game is not offered on this server", "not offered", false},
        {"an ordinary ticket instead",
         Answer::With(201, R"({"ticket":"0123456789abcdef0123456789abcdef","seed":5,"expiresInSeconds":3600})"),
         "The daily game is not offered on this server", "not offered", false},
        {"too many tickets", Answer::With(429, R"({"error":"slow down"})"), "Daily game: try again later", "refused",
         true},
        {"a ticket that is no ticket",
         Answer::With(201,
                      R"({"ticket":"NOT-HEX","seed":5,"expiresInSeconds":3600,"board":"daily","date":"2027-01-02"})"),
         "Daily game: try again later", "refused", true},
        {"no reply", Answer::NoReply(), "Daily game: the server does not answer", "no reply", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        service = FakeVerifiedService();
        Answering("tickets?board=daily", c.answer);
        StartNamed("");
        EXPECT_EQ(Notice(), "");
        Run("click BtnPartidaDiaria\nframes 3\n");
        EXPECT_EQ(State()["estat"], "MenuPrincipal");
        EXPECT_EQ(Verified()["daily"], c.state);
        EXPECT_EQ(Notice(), c.notice);
        EXPECT_EQ(Active(State(), "BtnPartidaDiaria"), c.buttonStays);
        // Where the day's game is not offered the button is gone, so there is nothing left to
        // click.
        if (!c.buttonStays) continue;
        service.instead = nullptr;  // the service is back: the button tries again
        Run("click BtnPartidaDiaria\nframes 3\n");
        EXPECT_EQ(State()["estat"], "Jugant");
        EXPECT_EQ(runtime->Recorder().Current().header.seed, service.daySeed);
    }

    // --daily where the service offers no verified board: the menu says so and stays.
    daily = true;
    service = FakeVerifiedService();
    Answering("info", Answer::With(404, R"({"error":"no such route"})"));
    Start("menu", R"({"NoEsLaPrimeraPartida":1})", "es", 7);
    rg::Application::Get().http = &service;
    Run("frames 3\n");
    EXPECT_EQ(State()["estat"], "MenuPrincipal");
    EXPECT_EQ(Notice(), "El reto diario no se ofrece en este servidor");
    EXPECT_FALSE(Active(State(), "BtnPartidaDiaria"));
    // The whole record is compared, so this also shows that no ordinary ticket was asked for.
    EXPECT_EQ(service.Routes(), std::vector<std::string>{"GET info"});
    daily = false;
}

TEST_F(VerifiedBoardViews, ADaysGameOrListTheServiceRefusesLeavesTheRestGoingOn) {
    // The day is over when the game starts: it goes on unverified, its save reaches only the peer board.
    Answering("tickets/" + FakeVerifiedService::TicketId(1) + "/start",
              Answer::With(410, R"({"error":"the ticket's day is over"})"));
    // The refusal above had to be set before any ticket was issued, so it counts on the service
    // giving this id to the day's ticket. With another numbering the start would be accepted and
    // the "unverified" check below would fail.
    StartNamed("");
    Run("click BtnPartidaDiaria\nframes 3\n");
    ASSERT_EQ(State()["estat"], "Jugant");
    EXPECT_EQ(Verified()["game"], "unverified");
    Run("tap-cell 3 3\nseconds 1\nball 7 0 5 0\nseconds 2\n");
    ASSERT_EQ(State()["estat"], "JocAcabat");
    Save("Dee");
    EXPECT_EQ(service.Last("POST", "tickets/" + service.dailyTickets.at(0) + "/replay"), nullptr);
    // The save still goes out to the peer board, as its latest request, so the player's score is
    // not lost along with the ticket.
    EXPECT_NE(service.peerUrls.back().find("/add-pipe/Dee/"), std::string::npos);

    // Lists and ranks that do not come: a line in place of the list, and no rank.
    const struct {
        const char* what;
        const char* tab;
        std::string route;
        Answer answer;
        const char* rows;
    } cases[] = {
        {"a day not begun", "BtnVistaDia", "daily", Answer::With(404, R"({"error":"that day has not begun"})"),
         "This list is not available now"},
        {"a week refused", "BtnVistaSetmana", "week", Answer::With(500, R"({"error":"busy"})"),
         "This list is not available now"},
        {"a month unanswered", "BtnVistaMes", "month", Answer::NoReply(), "This list is not available now"},
        {"a list without its rows", "BtnVistaMes", "month", Answer::With(200, R"({"month":"2027-01"})"),
         "This list is not available now"},
        {"a rank unanswered", "BtnVistaSetmana", "rank?name=Dee&week=2026-W53", Answer::NoReply(),
         "There's no scores yet"},
        {"a rank that is no rank", "BtnVistaMes", "rank?name=Dee&month=2027-01",
         Answer::With(200, R"({"rank":"first"})"), "There's no scores yet"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        service = FakeVerifiedService();
        Answering(c.route, c.answer);
        // A saved name is needed here: without one there would be no rank to ask for, and the two
        // rank cases would test nothing.
        StartNamed("Dee");
        OpenVerifiedTop();
        Run(std::string("click ") + c.tab + "\nframes 2\n");
        EXPECT_EQ(Rows(), c.rows);
        // Derived from the expected text: when only the rank fails, the list itself has come and
        // is merely empty, so it must not be marked as failed.
        EXPECT_EQ(Verified()["listFailed"], std::string(c.rows) != "There's no scores yet");
        // Null in both kinds of case, whether the list never came or the rank's answer was missing
        // or held a word where a number belongs.
        EXPECT_EQ(Verified()["yourRank"], nullptr);
        Run("click BtnTancarPuntuacions\nclick BtnJugar\nframes 2\n");
        EXPECT_EQ(State()["estat"], "Jugant") << "the game goes on";
    }
}

}  // namespace
