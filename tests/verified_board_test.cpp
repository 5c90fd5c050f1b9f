// The game on the verified board, against the board's routes answered in-process: a ticket taken
// when the menu shows, its seed starting the next game, start sent as that game's scene loads, the
// replay sent with the name and the time when the player saves, the status read; the Top 100's
// switch and a verified row watched; and every kind of trouble leaving the game to go on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "VerifiedBoardGame.h"
#include "app/replay/ReplayPlayback.h"
#include "game/Utils.h"
#include "platform/Facades.h"
#include "platform/core/GameObject.h"
#include "platform/ui/UiComponents.h"
#include "replay/ReplayFile.h"
#include "scene/SceneIndex.h"
#include "scores/VerifiedBoard.h"
#include "texts/Literals.h"

namespace {

using Answer = FakeVerifiedService::Answer;
using nlohmann::json;

// Follows one ticket from request to final status. The order of the steps matters: the ticket's id
// and the game's time are read while they can still be seen, since the ticket leaves the hand when
// the game starts and the next one is asked for when the game ends.
TEST_F(VerifiedBoardGame, AGameIsStartedWithTheTicketsSeedAndSentWithItsReplayWhenSaved) {
    StartAtMenu();
    EXPECT_EQ(service.Routes(), (std::vector<std::string>{"GET info", "POST tickets"}));
    EXPECT_EQ(Verified()["offered"], true);
    EXPECT_EQ(Verified()["ticket"], "held");
    const std::string first = service.tickets.at(0);

    Run("click BtnJugar\n");  // the game's scene loads at the end of this frame
    // The seed is checked before a frame of the new game has run. The recording then has its
    // header but no frames, which shows that the seed was put in at the scene load and not later.
    EXPECT_EQ(runtime->Recorder().Current().header.seed, service.seeds[0]) << "the game plays the ticket's seed";
    EXPECT_TRUE(runtime->Recorder().Current().frames.empty());
    ASSERT_EQ(service.Count("POST tickets/" + first + "/start"), 1u) << "start goes with the scene load";
    // The last call is the start request only because nothing has run since it was counted. The
    // ticket travels in the route, so the body stays empty.
    EXPECT_TRUE(service.calls.back().body.empty());
    Run("frames 1\n");
    EXPECT_EQ(Verified()["game"], "started");
    EXPECT_EQ(Verified()["ticket"], "none") << "the ticket went into the game";

    Run("tap-cell 3 3\nseconds 1\nball 7 0 5 0\nseconds 2\n");
    ASSERT_EQ(State()["estat"], "JocAcabat");
    EXPECT_EQ(Verified()["ticket"], "held") << "the next game's ticket is asked for after this one";
    ASSERT_EQ(service.tickets.size(), 2u);

    // The time is read before the save because the replay request has to carry this same number of
    // milliseconds in its query.
    const int timeMs = State()["tempsJocMs"];
    ASSERT_GT(timeMs, 0);
    Save("Anna B");
    const FakeVerifiedService::Call* sent = service.Last("POST", "tickets/" + first + "/replay");
    ASSERT_NE(sent, nullptr);
    // The space in the name is sent as a plus sign, so "Anna B" becomes name=Anna+B. The peer
    // board's address below writes it the same way.
    EXPECT_EQ(sent->route, "tickets/" + first + "/replay?name=Anna+B&time=" + std::to_string(timeMs));
    EXPECT_EQ(sent->contentType, "application/octet-stream");
    const auto replay = Decoded(sent->body);
    ASSERT_TRUE(replay);
    EXPECT_EQ(replay->header.seed, service.seeds[0]);
    EXPECT_EQ(replay->frames.size(), runtime->Recorder().Current().frames.size()) << "up to the save's frame";
    // Header and frames are compared whole, and before the script runs on, because what was sent
    // ends with the save's frame.
    EXPECT_EQ(*replay, runtime->Recorder().Current());
    EXPECT_EQ(service.peerUrls.back().find(std::string(FakeVerifiedService::kPeerBase) + "/add-pipe/Anna+B/"), 0u)
        << "the peer board's save goes on as before: " << service.peerUrls.back();
    EXPECT_EQ(State()["hasGuardatPuntuacio"], false) << "the peer list never arrived, so the peer save reports so";

    // The first status comes with no poll behind it. After one frame it is "queued"; 2.5 s later a
    // first read gives "verifying", and another 2.5 s later a second read gives "accepted". The 10
    // s that follow leave the count of reads at 2.
    Run("frames 1\n");
    EXPECT_EQ(Verified()["game"], "sent");
    EXPECT_EQ(Verified()["status"], "queued");
    Run("seconds 2.5\n");
    EXPECT_EQ(Verified()["status"], "verifying");
    Run("seconds 2.5\n");
    EXPECT_EQ(Verified()["status"], "accepted");
    EXPECT_EQ(Verified()["rank"], 3);
    Run("seconds 10\n");
    EXPECT_EQ(service.Count("GET tickets/" + first), 2u) << "no more polls once the status is final";

    // Tickets are rights: the dump masks them, and shows the requests in order.
    const std::string dump = State().dump();
    // Both tickets are looked for, the one played and the one held for the next game, so masking
    // just the current ticket would not pass.
    for (const std::string& t : service.tickets) EXPECT_EQ(dump.find(t), std::string::npos);
    const json requests = Verified()["requests"];
    ASSERT_GE(requests.size(), 4u);
    // Entry 0 is the probe and entry 1 the ticket request, so the start is entry 2. Its path shows
    // <ticket> where the id stood.
    EXPECT_EQ(requests[0], std::string("GET ") + FakeVerifiedService::kBase + "info");
    EXPECT_EQ(requests[2], std::string("POST ") + FakeVerifiedService::kBase + "tickets/<ticket>/start");
    const json peerRequests = State()["requests"];
    for (const auto& url : peerRequests)
        EXPECT_EQ(url.get<std::string>().find(FakeVerifiedService::kBase), std::string::npos)
            << "the peer board's list stays its own";
}

TEST_F(VerifiedBoardGame, ATicketTooOldIsReplacedAndAGameWithoutOneIsNotVerified) {
    StartAtMenu();
    ASSERT_EQ(service.tickets.size(), 1u);
    // A ticket is used for fifty minutes, which is 3000 s. After 2990 s it is still good; the 20 s
    // below bring the wait to 3010 s and past the limit. The long step of dt 10 keeps the number
    // of frames small.
    Run("dt 10\nseconds 2990\n");
    EXPECT_EQ(service.tickets.size(), 1u) << "one ticket in hand, however often the menu shows";
    // The step goes back to a sixtieth of a second before anything is played, and the two frames
    // give the request for the new ticket and its answer time to pass.
    Run("seconds 20\ndt 0.0166667\nframes 2\n");
    ASSERT_EQ(service.tickets.size(), 2u) << "a ticket fifty minutes old is replaced";
    Run("click BtnJugar\nframes 1\n");
    EXPECT_EQ(runtime->Recorder().Current().header.seed, service.seeds[1]);
    // The replaced ticket was not started, so the start must name the second one, whose seed the
    // game also plays.
    EXPECT_EQ(service.Count("POST tickets/" + service.tickets[0] + "/start"), 0u);
    EXPECT_EQ(service.Count("POST tickets/" + service.tickets[1] + "/start"), 1u);

    // The next game starts before a ticket is in hand: it goes on unverified.
    service.instead = [](const FakeVerifiedService::Call& c) -> std::optional<Answer> {
        // Ticket requests are left hanging while other routes get their usual answer through
        // nullopt. This has to be set while the game is still being played, because its end is the
        // moment the next ticket is asked for.
        if (c.route == "tickets") return Answer::Never();
        return std::nullopt;
    };
    Run("seconds 1\nball 7 0 5 0\nseconds 2\nclick BtnReiniciarGameOver\nframes 2\nclick btnSi\nframes 2\n");
    EXPECT_EQ(State()["estat"], "Jugant");
    EXPECT_EQ(Verified()["game"], "unverified");
    // Seeds are matched to tickets by index: 0 and 1 went to the two tickets given so far, and 2
    // would belong to the one whose answer is held back. The new game must therefore have a seed
    // from elsewhere.
    EXPECT_NE(runtime->Recorder().Current().header.seed, service.seeds[2]);
    Run("seconds 1\nball 7 0 5 0\nseconds 2\n");
    Save("Bo");
    // The game before this one did start with the second ticket. A game without a ticket must not
    // send its replay under that old one.
    EXPECT_EQ(service.Last("POST", "tickets/" + service.tickets[1] + "/replay"), nullptr);
    EXPECT_FALSE(service.peerUrls.empty());
    EXPECT_NE(service.peerUrls.back().find("/add-pipe/Bo/"), std::string::npos);
}

TEST_F(VerifiedBoardGame, AnUnstartedTicketOutlivesTheRunAndIsPlayedOnce) {
    StartAtMenu();
    ASSERT_EQ(service.tickets.size(), 1u);
    ASSERT_TRUE(std::filesystem::exists(KeptTicket()));
    // Four relaunches after the first start make five runs. Each one probes the board again, hence
    // five info requests, but the ticket is read back from the kept file, so it is asked for once.
    for (int launch = 0; launch < 4; ++launch) {
        Relaunch();
        EXPECT_EQ(Verified()["ticket"], "held") << "launch " << launch;
    }
    EXPECT_EQ(service.Count("POST tickets"), 1u) << "five launches, one ticket";
    EXPECT_EQ(service.Count("GET info"), 5u);

    Run("click BtnJugar\nframes 1\n");
    EXPECT_EQ(runtime->Recorder().Current().header.seed, service.seeds[0]) << "the kept ticket's seed is played";
    // The start has to name the id that was read from the file, which shows that the id and the
    // seed were kept together.
    EXPECT_EQ(service.Count("POST tickets/" + service.tickets[0] + "/start"), 1u);
    EXPECT_FALSE(std::filesystem::exists(KeptTicket())) << "a started ticket is not kept";
    Relaunch();
    EXPECT_EQ(service.tickets.size(), 2u) << "the next launch takes a new ticket";
    EXPECT_EQ(Verified()["ticket"], "held");
}

TEST_F(VerifiedBoardGame, AKeptTicketOfAnotherBoardOrPastItsTimeIsNotTaken) {
    StartAtMenu();
    ASSERT_EQ(service.tickets.size(), 1u);
    std::ifstream in(KeptTicket());
    const json kept = json::parse(in);
    // The file holds the end of the ticket's use, so taking away the length of use gives the
    // moment it was obtained. The cases below are set around that moment: one second before it is
    // already past, and three lengths after it is further ahead than a real ticket could reach.
    const double now = kept["usableUntil"].get<double>() - VerifiedBoard::kTicketUseSeconds;
    const struct {
        const char* what;
        json change;
    } cases[] = {
        {"another board", {{"url", "http://other.test/verified/v1/"}}},
        {"past its time", {{"usableUntil", now - 1}}},
        {"longer than a ticket is used", {{"usableUntil", now + 3 * VerifiedBoard::kTicketUseSeconds}}},
        {"no ticket", {{"ticket", "xyz"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from the good file and overwrites a single key, so a refusal can be
        // put down to that key alone.
        json changed = kept;
        changed.update(c.change);
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete on disk before the relaunch reads it.
        std::ofstream(KeptTicket()) << changed.dump();
        // The count is taken anew for each case because every relaunch in this loop adds a ticket.
        // Had the changed file been accepted, the number would have stayed the same.
        const size_t before = service.tickets.size();
        Relaunch();
        EXPECT_EQ(service.tickets.size(), before + 1) << "a new ticket is asked for";
        EXPECT_EQ(Verified()["ticket"], "held");
    }
    // This text does not parse as JSON at all, unlike the cases above, which are well formed but
    // hold a wrong value. The run must start all the same and end up with a ticket.
    std::ofstream(KeptTicket()) << "{not json";
    Relaunch();
    EXPECT_EQ(Verified()["ticket"], "held") << "a damaged file is replaced by the next ticket";
}

TEST_F(VerifiedBoardGame, ARefusedTicketShowsOnTheSwitchInThePlayersLanguage) {
    const struct {
        const char* lang;
        const char* refused;
        const char* usual;
    } cases[] = {{"en", "Verified: try again later", "Verified"},
                 {"ca", "Verificades: torna-hi més tard", "Verificades"},
                 {"es", "Verificadas: vuelve más tarde", "Verificadas"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        service.instead = [](const FakeVerifiedService::Call& call) -> std::optional<Answer> {
            // A 429 is an answer from the service itself, and that is what sets the refusal. The
            // case after the loop gives no reply and must not set it.
            if (call.route == "tickets") return Answer::With(429, R"({"error":"too many unstarted tickets"})");
            return std::nullopt;
        };
        StartAtMenu(c.lang);
        Run("click BtnPuntuacions\nframes 2\n");
        EXPECT_EQ(State()["labels"]["BtnTaulerVerificatText"], c.refused);

        // The service gives tickets again: the next one asked for (Play pressed) clears it.
        service.instead = nullptr;
        // Play is pressed with no ticket in hand, which makes the game ask for one. The answer
        // arrives after the game has begun, so the ticket is still held three frames later and
        // does not go into this game.
        Run("click BtnTancarPuntuacions\nframes 1\nclick BtnJugar\nframes 3\n");
        ASSERT_EQ(Verified()["ticket"], "held");
        EXPECT_FALSE(runtime->Verified()->TicketRefused());
        // Goes back to the main menu by way of the pause screen and its confirmation, then opens
        // the Top 100 again to read the switch's label now that the refusal is cleared.
        Run("back\nframes 1\nclick BtnMenuPrincipalPausa\nframes 1\nclick btnSi\nframes 3\n"
            "click BtnPuntuacions\nframes 2\n");
        EXPECT_EQ(State()["labels"]["BtnTaulerVerificatText"], c.usual);
    }
    // No answer at all is trouble on the way, not a refusal.
    service.instead = [](const FakeVerifiedService::Call& call) -> std::optional<Answer> {
        if (call.route == "tickets") return Answer::NoReply();
        return std::nullopt;
    };
    StartAtMenu();
    // The request failed here too, but without an answer. The player is told to try later only
    // when the service said no.
    EXPECT_FALSE(runtime->Verified()->TicketRefused());
}

// A service without the verified board, or one whose answer is not the board's: the run is the
// run of a game that never asked, dump for dump.
TEST_F(VerifiedBoardGame, WithoutTheBoardEveryDumpIsTheDumpOfARunThatNeverAsked) {
    const struct {
        const char* what;
        Answer info;
    } cases[] = {
        {"404", Answer::With(404, R"({"error":"no such route"})")},
        {"an html page", Answer::With(200, "<html>hello</html>")},
        {"another version", Answer::With(200, R"({"version":2,"maxReplayBytes":1000})")},
        {"no size", Answer::With(200, R"({"version":1})")},
        {"no reply", Answer::NoReply()},
        {"a reply that never comes", Answer::Never()},
    };
    // The script dumps four times: at the menu, on the Top 100, after a finished game and after a
    // save. A trace of the board in any of those states would make the texts differ.
    const std::string script =
        "frames 3\ndump\nclick BtnPuntuacions\nframes 2\ndump\nclick BtnTancarPuntuacions\nclick BtnJugar\n"
        "frames 2\ntap-cell 4 4\nseconds 1\nball 7 0 5 0\nseconds 2\ndump\ntype InputNomUsuari Cy\n"
        "click BtnGuardarPuntuacio\nframes 3\ndump\n";
    // Plays the script once and returns what it printed. The seed is fixed at 11, so two runs can
    // differ only through the board. The service is left as the run used it, which lets the loop
    // below read its routes afterwards.
    auto play = [&](bool board, const Answer& info) {
        verifiedBoard = board;
        Start("menu", R"({"NoEsLaPrimeraPartida":1})", "en", 11);
        // The service is emptied after Start and before the first frame. The probe still shows up
        // in its routes, so it goes out while the script runs and gets the answer chosen here.
        service = FakeVerifiedService();
        // The answer is captured by value. The handler stays in the service after the lambda
        // returns, when a temporary passed as the argument, as in the first call below, is gone.
        service.instead = [info](const FakeVerifiedService::Call& c) -> std::optional<Answer> {
            if (c.route == "info") return info;
            return std::nullopt;
        };
        rg::Application::Get().http = &service;
        // Drops what was printed so far, so the returned text holds this script's output and
        // nothing from the start.
        out.str("");
        Run(script);
        return out.str();
    };
    const std::string never = play(false, {});
    // Each dump is one line, so four line ends mean that all four were written. Without this check
    // two empty outputs would compare equal.
    ASSERT_EQ(std::count(never.begin(), never.end(), '\n'), 4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string asked = play(true, c.info);
        EXPECT_EQ(asked, never);
        EXPECT_EQ(service.Routes(), std::vector<std::string>{"GET info"}) << "nothing after the probe";
        // The switch must be absent from the scene, not merely hidden, since a hidden object could
        // still be named in a dump.
        EXPECT_EQ(SceneIndex::Find()->Object("BtnTaulerVerificat"), nullptr) << "no switch to name";
    }
    verifiedBoard = true;
}

// Refusals and strange replies after the probe: the game goes on, the verified side stops.
TEST_F(VerifiedBoardGame, TroubleWithATicketOrItsGameLeavesTheGameGoingOnUnverified) {
    // The rows follow the life of a ticket. Trouble in getting one leaves the game with its own
    // seed and nothing to send. Trouble at start comes after the seed is already in play, so the
    // seed stays but no replay goes up. Trouble with the replay comes after both. A seed has to
    // lie above 0 and below 2^53; from there on a double can no longer hold every integer.
    const struct {
        const char* what;
        std::string route;  // answered with `answer`; the rest as usual
        Answer answer;
        const char* game;  // the game's verified state after the save
        bool replaySent;   // the replay went up
        bool ticketSeed;   // the game played a ticket's seed
    } cases[] = {
        {"too many tickets", "tickets", Answer::With(429, R"({"error":"slow down"})"), "unverified", false, false},
        {"a ticket that is no ticket", "tickets",
         Answer::With(201, R"({"ticket":"NOT-HEX","seed":5,"expiresInSeconds":3600})"), "unverified", false, false},
        {"a seed of 0", "tickets",
         Answer::With(201, R"({"ticket":"0123456789abcdef0123456789abcdef","seed":0,"expiresInSeconds":3600})"),
         "unverified", false, false},
        {"a seed of 2^53", "tickets",
         Answer::With(
             201, R"({"ticket":"0123456789abcdef0123456789abcdef","seed":9007199254740992,"expiresInSeconds":3600})"),
         "unverified", false, false},
        {"a ticket reply as text", "tickets", Answer::With(201, "ticket=1"), "unverified", false, false},
        {"an expired ticket at start", "start", Answer::With(410, R"({"error":"expired"})"), "unverified", false, true},
        {"no reply to start", "start", Answer::NoReply(), "unverified", false, true},
        {"a replay too large", "replay", Answer::With(413, R"({"error":"too large"})"), "unverified", true, true},
        {"a replay reply that never comes", "replay", Answer::Never(), "sending", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Start("menu", R"({"NoEsLaPrimeraPartida":1})", "en", 5);
        service = FakeVerifiedService();
        const std::string route = c.route;
        const Answer answer = c.answer;
        service.instead = [route, answer](const FakeVerifiedService::Call& call) -> std::optional<Answer> {
            // A request for a ticket is the bare route "tickets", while start and replay follow
            // the ticket's id. The search is for a part of the route and not its ending, because
            // the replay route goes on with its query, as in /replay?name=Di.
            const bool hit =
                route == "tickets" ? call.route == "tickets" : call.route.find("/" + route) != std::string::npos;
            if (hit) return answer;
            return std::nullopt;
        };
        rg::Application::Get().http = &service;
        // The capture begins before the first frames because in the ticket cases the trouble, and
        // its line in the log, comes while the menu is showing.
        LogCapture log;
        Frames(3);
        PlayAGame();
        // Compares two truths: whether the first ticket's seed was played, and whether this row
        // expects it. With a refused ticket the seed must differ; with a failed start it must
        // match.
        EXPECT_EQ(runtime->Recorder().Current().header.seed == service.seeds[0], c.ticketSeed);
        Save("Di");
        Run("seconds 5\n");
        EXPECT_EQ(Verified()["game"], c.game);
        EXPECT_EQ(service.Last("POST", "tickets/" + FakeVerifiedService::TicketId(0) + "/replay") != nullptr,
                  c.replaySent);
        // A status is read only for a replay that the service took. Here it was not sent, was
        // turned down, or is still waiting for its answer.
        EXPECT_EQ(service.Count("GET tickets/" + FakeVerifiedService::TicketId(0)), 0u) << "no status to read";
        EXPECT_EQ(State()["hasGuardatPuntuacio"], false);
        EXPECT_NE(service.peerUrls.back().find("/add-pipe/Di/"), std::string::npos) << "the peer save goes on";
        EXPECT_TRUE(Active(State(), "TextPuntuacioGuardada"));
        // A request whose answer is held back is still waiting five seconds after the save, so
        // there is no failure to log yet. Every other row has failed by then.
        if (c.answer.kind != Answer::Kind::Hold) {
            EXPECT_TRUE(std::any_of(log.messages.begin(), log.messages.end(), [](const std::string& m) {
                return m.rfind("verified board:", 0) == 0;
            })) << "a line in the log";
        }
    }
}

TEST_F(VerifiedBoardGame, ASlowServiceIsGivenUpOnAndAskedAgainLater) {
    int asked = 0;
    service.instead = [&asked](const FakeVerifiedService::Call& c) -> std::optional<Answer> {
        // The counter goes up on ticket requests alone, because the route is tested first. The
        // first request hangs, and the second, made after the game, is answered. The list hangs as
        // long as the counter is below 3.
        if (c.route == "tickets" && ++asked == 1) return Answer::Never();
        if (c.route == "top" && asked < 3) return Answer::Never();
        return std::nullopt;
    };
    StartAtMenu();
    EXPECT_EQ(Verified()["ticket"], "asking");
    // The limit on a wait lies between the two checks: at 29 s the ticket is still being asked
    // for, and at 31 s it has been given up.
    Run("seconds 29\n");
    EXPECT_EQ(Verified()["ticket"], "asking");
    Run("seconds 2\n");
    EXPECT_EQ(Verified()["ticket"], "none") << "a reply this late counts as none";
    EXPECT_EQ(service.Count("POST tickets"), 1u) << "asked again only when a ticket is next wanted";
    // The game starts with nothing in hand and stays unverified to its end, even though a ticket
    // arrives once it is over. That ticket is for the next game.
    PlayAGame();
    EXPECT_EQ(Verified()["game"], "unverified");
    EXPECT_EQ(Verified()["ticket"], "held") << "asked again after the game";

    Run("click BtnPuntuacionsGameOver\nclick BtnTaulerVerificat\nframes 1\n");
    EXPECT_EQ(State()["clickable"]["BtnActualitzarPuntuacions"], false) << "waiting for the verified rows";
    // The list's request is given up in the same way. Until then refresh is off, so a second
    // request cannot be made while the first is waiting.
    Run("seconds 31\n");
    EXPECT_EQ(State()["clickable"]["BtnActualitzarPuntuacions"], true) << "the wait ends: refresh can ask again";
    EXPECT_EQ(State()["labels"]["TextPuntuacionsVerificades"], "This list is not available now");
    // Lets the handler pass the list's requests through from here on, without a third ticket
    // having been asked for.
    asked = 3;
    service.top = json::array({{{"id", "00000000000000aa"}, {"name", "Gus"}, {"timeMs", 99000}, {"date", ""}}});
    Run("click BtnActualitzarPuntuacions\nframes 1\n");
    EXPECT_EQ(State()["verified"]["entries"], 1);
}

TEST_F(VerifiedBoardGame, ARefusalIsReadWithItsReasonAndTheTicketMasked) {
    StartAtMenu();
    const std::string ticket = service.tickets.at(0);
    // The service's reason quotes the ticket itself. The text is put together around the real id
    // so that masking has something to find.
    service.statuses = {R"({"status":"refused","reason":"the replay of )" + ticket + R"( ends at another time"})"};
    PlayAGame();
    Save("Kim");
    // Ten seconds would leave room for several reads at the pace of the first test, so a count of
    // one shows that a refusal ends the polling just as an acceptance does.
    Run("seconds 10\n");
    EXPECT_EQ(Verified()["status"], "refused");
    EXPECT_EQ(Verified()["reason"], "the replay of <ticket> ends at another time");
    EXPECT_EQ(Verified()["rank"], 0);
    EXPECT_EQ(service.Count("GET tickets/" + ticket), 1u) << "a final status is read once";
    EXPECT_EQ(State().dump().find(ticket), std::string::npos);
}

TEST_F(VerifiedBoardGame, StatusRepliesThatMakeNoSenseAreReadAFewTimesThenLeftAlone) {
    StartAtMenu();
    service.statuses = {"<html>busy</html>"};
    PlayAGame();
    Save("Ed");
    // A minute is long enough for the reads to run out. They stop at kStatusPolls, and because
    // none of them could be understood, the status stays at the "queued" it had after the save.
    Run("seconds 60\n");
    EXPECT_EQ(Verified()["status"], "queued") << "the last status that made sense";
    EXPECT_EQ(service.Count("GET tickets/" + service.tickets[0]), static_cast<size_t>(VerifiedBoard::kStatusPolls));
}

// The Top 100's switch, the verified rows, and a row's game downloaded and played to its end.
TEST_F(VerifiedBoardGame, TheTop100SwitchesBoardsAndAChosenRowsGameIsWatched) {
    canWatchLastGame = true;
    StartAtMenu();
    PlayAGame();
    const int timeMs = State()["tempsJocMs"];
    Save("Fay");
    // The slash leaves out the bare "tickets" request for the next game's ticket, so the last
    // match is the replay just saved. Its bytes become the download of Fay's row.
    const std::string replay = service.Last("POST", "tickets/")->body;
    service.replays["00000000000000bb"] = replay;
    // Four rows go in and three come out: "bad" is not a proper id, so that row is dropped and the
    // numbering closes up, making Hal the third. Hal's name holds a tag and his date cannot be
    // read, yet the row stays.
    service.top = json::array(
        {{{"id", "00000000000000aa"}, {"name", "Gus"}, {"timeMs", 99000}, {"date", "2026-12-24T10:00:00Z"}},
         {{"id", "00000000000000bb"}, {"name", "Fay"}, {"timeMs", timeMs}, {"date", "2026-12-23T09:08:07Z"}},
         {{"id", "bad"}, {"name", "Skipped"}, {"timeMs", 5}},
         {{"id", "00000000000000cc"}, {"name", "Hal<b>"}, {"timeMs", 1000}, {"date", "junk"}}});
    Run("click BtnPuntuacionsGameOver\nframes 2\n");
    json dump = State();
    ASSERT_TRUE(Active(dump, "BtnTaulerVerificat"));
    EXPECT_TRUE(LabelShown("TextPuntuacions"));
    EXPECT_FALSE(LabelShown("TextPuntuacionsVerificades"));
    EXPECT_EQ(dump["labels"]["BtnTaulerVerificatText"], "Verified");
    EXPECT_EQ(dump["verified"]["board"], "peer");
    EXPECT_EQ(dump["clickable"]["BtnActualitzarPuntuacions"], false) << "the peer list never arrives";

    Run("click BtnTaulerVerificat\nframes 1\n");
    dump = State();
    EXPECT_EQ(dump["verified"]["board"], "verified");
    EXPECT_EQ(dump["clickable"]["BtnActualitzarPuntuacions"], true) << "the refresh follows the board shown";
    EXPECT_EQ(dump["verified"]["entries"], 3) << "the row without a proper id is left out";
    EXPECT_FALSE(LabelShown("TextPuntuacions"));
    ASSERT_TRUE(LabelShown("TextPuntuacionsVerificades"));
    EXPECT_EQ(dump["labels"]["BtnTaulerVerificatText"], "All scores");
    const std::string rows = dump["labels"]["TextPuntuacionsVerificades"];
    const std::string fayTime = Utils::DateTimeToString(Utils::IntToDateTime(timeMs));
    // Searching from the end with position 0 tests that the text begins with this. The first row's
    // 99000 ms are 99 s, shown as 01:39.0, and its date is turned into 24/12/26.
    EXPECT_EQ(rows.rfind("<b><color=#FFD24A>1. Gus<pos=62%><size=-15>24/12/26</size></pos><pos=81%>01:39.0</pos>"
                         "</color></b>\n<color=#C0ff00>2. Fay<pos=62%><size=-15>23/12/26</size></pos><pos=81%>" +
                             fayTime + "</pos></color>\n3. ",
                         0),
              0u)
        << "the first row chosen, the player's own in lime: " << rows;
    // The label's source text and the text as shown are read separately. In the source the rows
    // carry markup; here the tag in Hal's name must come through as ordinary characters.
    const std::string shown = dump["shown"]["TextPuntuacionsVerificades"];
    EXPECT_NE(shown.find("Hal<b>"), std::string::npos) << "a name is shown as written: " << shown;
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 3);
    EXPECT_EQ(service.Count("GET top"), 1u);

    // The choice goes 1, 2, 3, then stays at 3 on the third press, and one step back gives 2. Had
    // it gone round to the top, the step back would not land on Fay.
    Run("click BtnVerificadaSeguent\nclick BtnVerificadaSeguent\nclick BtnVerificadaSeguent\nclick "
        "BtnVerificadaAnterior\n");
    EXPECT_NE(State()["labels"]["TextPuntuacionsVerificades"].get<std::string>().find("<b><color=#FFD24A>2. Fay"),
              std::string::npos)
        << "the choice stops at the last row";
    Run("click BtnVeureVerificada\n");
    EXPECT_EQ(service.Count("GET entries/00000000000000bb/replay"), 1u);
    // The download is ready a frame after it was asked for. Taking it hands it over, so the second
    // take below finds nothing.
    Run("frames 1\n");
    EXPECT_EQ(Verified()["watch"], "ready");
    std::optional<std::string> bytes = runtime->Verified()->TakeReplayToWatch();
    ASSERT_TRUE(bytes);
    EXPECT_FALSE(runtime->Verified()->TakeReplayToWatch()) << "taken once";
    EXPECT_EQ(*bytes, replay);

    Run("click BtnActualitzarPuntuacions\nframes 1\n");
    EXPECT_EQ(service.Count("GET top"), 2u) << "the refresh fetches the verified rows shown";
    Run("click BtnTaulerVerificat\nframes 1\n");
    EXPECT_EQ(State()["verified"]["board"], "peer");
    EXPECT_TRUE(LabelShown("TextPuntuacions"));
    EXPECT_EQ(State()["clickable"]["BtnActualitzarPuntuacions"], false);

    // The downloaded game plays again to the end its player saw.
    runner.reset();
    // The fixture's run is taken down before the player builds its own. The downloaded bytes are a
    // string owned by this test, so they outlive the run they came from.
    runtime.reset();
    AppOptions options;
    options.headless = true;
    options.replayFile = "(downloaded)";
    options.settingsFile = (dir / "settings.toml").string();
    std::string error;
    // The player is made from the downloaded bytes and not from the recording in memory, so the
    // check covers the whole way to the service and back.
    auto player = ReplayPlayer::Create(options, *Decoded(*bytes), error);
    ASSERT_TRUE(player) << error;
    EXPECT_EQ(player->Runtime().Verified(), nullptr) << "a replay played takes no part in the board";
    while (!player->Ended()) player->PlayFrame();
    EXPECT_EQ(Dump::Build()["estat"], "JocAcabat");
    EXPECT_EQ(Dump::Build()["tempsJocMs"], timeMs);
    player.reset();
    canWatchLastGame = false;
}

TEST_F(VerifiedBoardGame, TheChosenRowIsScrolledIntoView) {
    for (int i = 0; i < 60; ++i) {
        char id[17];
        std::snprintf(id, sizeof id, "%016x", i + 1);
        // Sixteen hex digits and the closing null fill the 17 characters exactly. Counting from 1
        // gives each row an id of its own.
        service.top.push_back(
            {{"id", id}, {"name", "P" + std::to_string(i + 1)}, {"timeMs", 100000 - i}, {"date", ""}});
    }
    StartAtMenu();
    Run("click BtnPuntuacions\nclick BtnTaulerVerificat\nframes 2\n");
    EXPECT_EQ(State()["scroll"]["TextPuntuacionsVerificades"], 0);
    std::string next;
    // From row 1 it takes 59 steps to reach row 60, the last.
    for (int i = 0; i < 59; ++i) next += "click BtnVerificadaSeguent\n";
    Run(next + "frames 1\n");
    const double down = State()["scroll"]["TextPuntuacionsVerificades"];
    EXPECT_GT(down, 0) << "the last row is brought up into the list";
    // One step back chooses row 59, which is still in view beside row 60, so the list must stay
    // where it is.
    Run("click BtnVerificadaAnterior\nframes 1\n");
    EXPECT_EQ(State()["scroll"]["TextPuntuacionsVerificades"], down) << "a row already in view moves nothing";
    std::string previous;
    // From row 59 another 58 steps lead to row 1, which brings the list back to an offset of 0.
    for (int i = 0; i < 58; ++i) previous += "click BtnVerificadaAnterior\n";
    Run(previous + "frames 1\n");
    EXPECT_EQ(State()["scroll"]["TextPuntuacionsVerificades"], 0);
}

TEST_F(VerifiedBoardGame, TheBoardsControlsSpeakThePlayersLanguageAndWatchingIsOfferedOnlyWhereItCanBe) {
    const struct {
        const char* lang;
        const char* verified;
        const char* all;
        const char* watch;
    } cases[] = {{"ca", "Verificades", "Totes", "Mira-la"},
                 {"es", "Verificadas", "Todas", "Verla"},
                 {"en", "Verified", "All scores", "Watch"}};
    service.top = json::array({{{"id", "00000000000000aa"}, {"name", "Gus"}, {"timeMs", 99000}, {"date", ""}}});
    for (const bool can : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.lang) + (can ? " window" : " page"));
            canWatchLastGame = can;
            // The rows are copied out first because the next line replaces the service, and its
            // list with it. Each case then starts with no tickets or calls from the one before.
            const json top = service.top;
            service = FakeVerifiedService();
            service.top = top;
            StartAtMenu(c.lang);
            Run("click BtnPuntuacions\nframes 1\n");
            EXPECT_EQ(State()["labels"]["BtnTaulerVerificatText"], c.verified);
            Run("click BtnTaulerVerificat\nframes 1\n");
            const json dump = State();
            EXPECT_EQ(dump["labels"]["BtnTaulerVerificatText"], c.all);
            EXPECT_EQ(dump["labels"]["BtnVeureVerificadaText"], c.watch);
            EXPECT_EQ(Active(dump, "BtnVeureVerificada"), can);
            // Where watching is not offered, only its own button goes; a row can still be chosen.
            EXPECT_TRUE(Active(dump, "BtnVerificadaSeguent"));
        }
    }
    canWatchLastGame = false;
}

// What the window and the page do with a download: a replay to play, or a warning; afterwards the
// new run's menu opens the Top 100 on the verified board.
TEST_F(VerifiedBoardGame, ADownloadedRowIsPlayedOnlyWhenItIsAReplayAndWatchingReturnsToTheVerifiedTop) {
    canWatchLastGame = true;
    StartAtMenu();
    PlayAGame();
    Save("Ida");
    service.replays["00000000000000aa"] = service.Last("POST", "tickets/")->body;
    // These bytes are downloaded like any others. It is on being read as a replay that they fail,
    // which gives the warning below.
    service.replays["00000000000000dd"] = "RGRP not a replay";
    service.top = json::array({{{"id", "00000000000000aa"}, {"name", "Ida"}, {"timeMs", 5000}, {"date", ""}},
                               {{"id", "00000000000000dd"}, {"name", "Jo"}, {"timeMs", 4000}, {"date", ""}}});
    Run("click BtnPuntuacionsGameOver\nclick BtnTaulerVerificat\nframes 1\nclick BtnVeureVerificada\nframes 1\n");
    // The first row is the one chosen when the list opens, so Watch fetches Ida's game without a
    // step through the rows.
    std::optional<WatchRequest> game = TakeReplayToWatch(*runtime);
    ASSERT_TRUE(game);
    EXPECT_TRUE(game->fromTop);
    EXPECT_EQ(game->game.header.seed, service.seeds[0]);
    EXPECT_EQ(game->gameMs, 5000) << "the row's time";

    // The capture starts after the good download, so the single message expected below belongs to
    // the bad one.
    LogCapture log;
    Run("click BtnVerificadaSeguent\nclick BtnVeureVerificada\nframes 1\n");
    EXPECT_FALSE(TakeReplayToWatch(*runtime)) << "a download that is no replay is not played";
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0].rfind("The verified game cannot be watched: ", 0), 0u) << log.messages[0];
    EXPECT_EQ(Verified()["watch"], "none");

    // The same function also answers the request to watch the game just played. That game comes
    // from the recording and not from the list, so its time is the run's own and the way back is
    // not the Top 100.
    rg::Application::RequestWatchLastGame();
    game = TakeReplayToWatch(*runtime);
    ASSERT_TRUE(game) << "the game-over screen's Replay";
    EXPECT_FALSE(game->fromTop);
    EXPECT_EQ(game->gameMs, State()["tempsJocMs"].get<int>()) << "the game's time";

    // A fresh run stands for the one begun after watching. The service is kept as it was, so its
    // two rows are there to be fetched again.
    Start("menu", R"({"NoEsLaPrimeraPartida":1})", "en", 7);
    rg::Application::Get().http = &service;
    // The wish to return is stated before the first frame; within the two frames that follow, the
    // list has opened on the verified board and its rows have arrived.
    ReturnToVerifiedTop(*runtime);
    Frames(2);
    const json dump = State();
    EXPECT_TRUE(Active(dump, "PantallaPuntuacions"));
    EXPECT_EQ(dump["verified"]["board"], "verified");
    EXPECT_EQ(dump["verified"]["entries"], 2);
    EXPECT_TRUE(LabelShown("TextPuntuacionsVerificades"));
    canWatchLastGame = false;
}

TEST_F(VerifiedBoardGame, TheBoardIsAskedAtTheAddressTheSettingsGiveOrBesideThePeerBoardInUse) {
    const struct {
        const char* what;
        std::string leaderboard;
        bool reachesTheBoard;
    } cases[] = {
        {"beside base_url", "base_url = \"http://vb.test/lb/\"", true},
        {"beside secure_base_url in use",
         "base_url = \"http://x.test/lb/\"\nsecure_base_url = \"http://vb.test/lb/\"\nuse_secure = true", true},
        {"not beside secure_base_url when it is not in use",
         "base_url = \"http://x.test/lb/\"\nsecure_base_url = \"http://vb.test/lb/\"", false},
        {"verified_url given", "base_url = \"http://x.test/lb/\"\nverified_url = \"http://vb.test/verified/v1/\"",
         true},
        {"verified_url elsewhere", "base_url = \"http://vb.test/lb/\"\nverified_url = \"http://x.test/v/\"", false},
    };
    // The fake board is reached at the vb.test host only, so each row puts that host either where
    // the game should look or where it should not. Where the address leads elsewhere, the board is
    // not offered and no probe reaches it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        settings = "[leaderboard]\n" + c.leaderboard + "\n";
        service = FakeVerifiedService();
        StartAtMenu();
        EXPECT_EQ(Verified()["offered"], c.reachesTheBoard);
        EXPECT_EQ(service.Count("GET info"), c.reachesTheBoard ? 1u : 0u);
    }
}

TEST(VerifiedBoardAddress, IsTheBaseAddressWithItsLastSegmentLbReplaced) {
    // The last segment has to be exactly lb and end with a slash. In the second case the host also
    // begins with lb and is left alone. An address of any other form gives an empty string, not a
    // guess.
    const struct {
        const char* base;
        const char* verified;
    } cases[] = {
        {"http://host:8642/lb/", "http://host:8642/verified/v1/"},
        {"https://lb.example/games/lb/", "https://lb.example/games/verified/v1/"},
        {"http://host/club/", ""},
        {"http://host/lb", ""},
        {"http://host/", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(VerifiedBoard::DerivedUrl(c.base), c.verified) << c.base;
}

}  // namespace
