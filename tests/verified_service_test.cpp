// The verified board end to end: tickets, submissions verified by the real game binary, the
// refusals with their reasons, the Top 100 and its replays, and what a restart keeps. The service
// runs in this process (VerifiedBoardRig.h) so its wall clock and seeds are the test's.

#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <latch>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "MetricsExposition.h"
#include "PostgresFixture.h"
#include "VerifiedBoardRig.h"
#include "WaitUntil.h"
#include "app/replay/GameRecorder.h"

namespace {

namespace fs = std::filesystem;
using vtest::Answer;
using vtest::Recorded;
using vtest::Rig;

// One millisecond past this is past a ticket's time to start, and one past three of these is past
// the time a started ticket has for its replay. The tests add 1 to land just beyond each limit.
constexpr lbserver::UnixMs kHour = 3'600'000;

// Shell lines that write the script's pid to `file` (beside it first, then renamed into place, so
// the file is whole once it exists), then `rest`.
std::string WritePidThen(const fs::path& file, const std::string& rest) {
    // The quotes go round the whole name, with .part inside them, so a folder with spaces in its
    // path still works. The path itself must hold no single quote.
    const std::string part = "'" + file.string() + ".part'";
    // The pid is that of the shell running the script. When the rest begins with exec, the program
    // it names takes over that same pid, so the number in the file is the one to look for after
    // the service stops. The rename runs only if the write succeeded.
    return "echo $$ > " + part + " && mv " + part + " '" + file.string() + "'\n" + rest;
}

// Runs one service at a time on a store of the kind chosen in the constructor. A test calls Make
// for a service with its options, then Send or SendAsPlayed to take a game from ticket to
// submitted replay, and reads the verdict with the rig's Decided. The database outlives the rig,
// so a second Make in one test is a restart on the same board.
class VerifiedService : public vtest::OnStore {
protected:
    explicit VerifiedService(std::string kind = "sqlite") : OnStore(std::move(kind)) {}

    // Replaces the running service by one with these options, on the same database and folder.
    // What the earlier service stored is still there, which the restart tests and the loops over
    // several verifiers depend on. The reference returned is good until the next Make or
    // rig.reset().
    Rig& Make(lbserver::VerifiedOptions options = vtest::VerifyWith(ROLLGUARD_BIN)) {
        // The old rig has to go first: assigning straight from make_unique would build the new
        // service while the old one still ran on the same database, since the old object is
        // destroyed only after the new one exists.
        rig.reset();
        rig = std::make_unique<Rig>(db, dir, std::move(options));
        return *rig;
    }

    // A fake verifier: a shell script with this body.
    std::string FakeVerifier(const std::string& name, const std::string& body) const {
        const fs::path file = dir / name;
        // The stream is a temporary, closed at the end of this statement, so the script is whole
        // on disk before it is made executable. Linux refuses to run a file that is still open for
        // writing. A second script of the same name replaces the first.
        std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(file, fs::perms::owner_all);
        return file.string();
    }

    // Issues a ticket with the game's seed, starts it and sends the game `wallMs` later.
    struct Sent {
        std::string ticket;
        // The reply to the replay's POST: 202 when it was queued, 422 when it was refused without
        // being played. What the verifier decides later is read from the ticket's status instead.
        Answer answer;
    };
    // The bytes, the claimed time, the wall time and the ticket's seed are passed apart from one
    // another, so a test can falsify one and leave the others true. A wallMs equal to WallOf(game)
    // with the replay's own seed is an honest player.
    Sent Send(const Recorded& game, const std::string& bytes, std::int64_t claimedMs, lbserver::UnixMs wallMs,
              std::uint64_t seed) {
        // Must be set before Issue: the ticket takes its seed from the rig at that moment, and a
        // replay whose header carries another seed is refused with 422.
        rig->seed = seed;
        Sent sent{rig->Issue(), {}};
        // The player waits a second and a half before starting. The wall time given by the caller
        // is added after the start, so this pause lies outside it.
        rig->now += 1500;
        // EXPECT and not ASSERT, because ASSERT returns from the function without a value and this
        // one returns a Sent. A failed start is recorded and the replay is sent all the same.
        EXPECT_EQ(rig->Call("POST", "tickets/" + sent.ticket + "/start").status, 204);
        rig->now += wallMs;
        sent.answer = rig->Call("POST", Rig::ReplayPath(sent.ticket, "Ann", claimedMs), bytes);
        (void)game;
        return sent;
    }
    // The honest case: the recorded bytes, the time the game showed, a wall time equal to the sum
    // of its frames, and a ticket with the replay's seed. Tests of altered games compare against
    // it.
    Sent SendAsPlayed(const Recorded& game) {
        return Send(game, game.bytes, game.timeMs, WallOf(game), game.replay.header.seed);
    }
    // The length of the recording in real time, which is what the frames add up to and not what
    // the game clock showed. It is rounded to the nearest millisecond: 12.3456 s gives 12346,
    // where a plain cast would give 12345.
    static lbserver::UnixMs WallOf(const Recorded& game) {
        return static_cast<lbserver::UnixMs>(std::llround(game.replay.TotalSeconds() * 1000));
    }

    // The whole way of one game: the ticket issued and started, the replay sent, verified by the
    // game, ranked, its replay served, the page's settings and the metrics.
    void ExpectARealGameAcceptedAndItsReplayServedAsSent();
};

// The service on a PostgreSQL board, for what the database itself does.
class VerifiedServiceOnPostgres : public VerifiedService {
protected:
    VerifiedServiceOnPostgres() : VerifiedService("postgresql") {}
};

// The body shared by the SQLite and PostgreSQL tests. It returns void so that ASSERT can be used
// in it; a failed ASSERT leaves this method only, which is enough because both tests do nothing
// after the call.
void VerifiedService::ExpectARealGameAcceptedAndItsReplayServedAsSent() {
    const Recorded& game = GameOver();
    // Checks the recording before the service: a game that had not ended, or that lasted no time,
    // would be refused later for reasons that have nothing to do with what is tested here.
    ASSERT_EQ(game.state, "JocAcabat");
    ASSERT_GT(game.timeMs, 0);
    Rig& r = Make();

    const Answer info = r.Call("GET", "info");
    EXPECT_EQ(info.status, 200);
    // The whole object is compared, so a key added to the answer fails as well as one missing. The
    // size is the default bound of 262144 bytes, since Make was given no other.
    EXPECT_EQ(info.Json(), nlohmann::json({{"version", 1}, {"maxReplayBytes", 256 * 1024}}));

    r.seed = game.replay.header.seed;
    const Answer issued = r.Call("POST", "tickets");
    ASSERT_EQ(issued.status, 201) << issued.body;
    EXPECT_EQ(issued.Header("content-type"), "application/json");
    const std::string ticket = issued.Json()["ticket"];
    // The player needs this number to play the right game, so it has to be the seed the rig was
    // told to hand out, unchanged by its way through JSON.
    EXPECT_EQ(issued.Json()["seed"], game.replay.header.seed);
    EXPECT_EQ(issued.Json()["expiresInSeconds"], 3600);
    EXPECT_EQ(r.Call("GET", "tickets/" + ticket).Json(), nlohmann::json({{"status", "issued"}}));
    r.now += 2000;
    EXPECT_EQ(r.Call("POST", "tickets/" + ticket + "/start").status, 204);
    EXPECT_EQ(r.Call("GET", "tickets/" + ticket).Json()["status"], "started");
    // The wall time may exceed the frames by a little: 800 ms more is accepted here, while twice
    // the length of the game is refused for its pace in EveryCheckThatFailsRefusesWithItsReason.
    r.now += WallOf(game) + 800;  // The request's way and the player's last tap.
    // The name has a space and a letter outside ASCII, so it must survive the query string, the
    // store and the JSON of the Top 100, where it is compared below.
    const Answer sent = r.Call("POST", Rig::ReplayPath(ticket, "Ann Bó", game.timeMs), game.bytes);
    ASSERT_EQ(sent.status, 202) << sent.body;
    EXPECT_EQ(sent.Json(), nlohmann::json({{"status", "queued"}}));

    const nlohmann::json status = r.Decided(ticket);
    ASSERT_EQ(status["status"], "accepted") << status.dump();
    EXPECT_EQ(status["rank"], 1);
    const std::string entry = status["entry"];
    EXPECT_TRUE(lbserver::IsEntryId(entry)) << entry;

    const Answer top = r.Call("GET", "top");
    ASSERT_EQ(top.status, 200);
    // Both sides are parsed values, so spacing and the order of keys do not matter. The date can
    // be worked out from r.now because this test has not moved the clock since it sent the replay.
    EXPECT_EQ(top.Json(), nlohmann::json::parse(R"({"entries":[{"id":")" + entry + R"(","name":"Ann Bó","timeMs":)" +
                                                std::to_string(game.timeMs) + R"(,"date":")" +
                                                lbserver::IsoDate(r.now) + R"("}]})"));
    const Answer replay = r.Call("GET", "entries/" + entry + "/replay");
    EXPECT_EQ(replay.status, 200);
    EXPECT_EQ(replay.Header("content-type"), "application/octet-stream");
    // Compared inside EXPECT_TRUE so that a difference prints the short message and not two binary
    // files.
    EXPECT_TRUE(replay.body == game.bytes) << "the replay served differs from the one sent";
    EXPECT_EQ(r.Call("GET", "entries/0123456789abcdef/replay").status, 404);

    const Answer settings = vtest::Call(r.Port(), "GET", "/rollguard-settings.toml");
    EXPECT_NE(settings.body.find("verified_url = \"http://127.0.0.1/verified/v1/\""), std::string::npos)
        << settings.body;
    // The decision is stored, then counted: the count follows it closely.
    Answer metrics;
    // The lambda keeps each page it fetches in a variable outside itself, so the failure message
    // and the check after it both look at the last page seen.
    EXPECT_TRUE(testwait::WaitUntil([&] {
        metrics = vtest::Call(r.Port(), "GET", "/metrics");
        return metrics.body.find("rollguard_verifications_total{result=\"accepted\"} 1") != std::string::npos;
    })) << metrics.body;
    EXPECT_NE(metrics.body.find("rollguard_requests_total{route=\"verified_submit\",status=\"202\"} 1"),
              std::string::npos);
}

TEST_F(VerifiedService, ARealGameIsAcceptedAndItsReplayServedAsSent) {
    ExpectARealGameAcceptedAndItsReplayServedAsSent();
}

TEST_F(VerifiedServiceOnPostgres, ARealGameIsAcceptedAndItsReplayServedAsSent) {
    ExpectARealGameAcceptedAndItsReplayServedAsSent();
}

// What an operator watches: every series is there from the start at zero, the gauges follow the
// tickets and the entries, and a verification is timed and its wait counted.
TEST_F(VerifiedService, TheMetricsStartAtZeroAndFollowEachTicketAndDecision) {
    const Recorded& game = GameOver();
    Rig& r = Make();
    // The page is fetched before any ticket exists. A series that appeared only with its first
    // event would be missing here, and a monitoring query could not tell that from zero.
    std::string metrics = vtest::Call(r.Port(), "GET", "/metrics").body;
    EXPECT_EQ(metricstest::ExpositionProblems(metrics), "") << metrics;
    // Captures the page by reference, so it reads whatever was last stored in metrics. Fetch a new
    // page into that variable before asking for values that have changed.
    const auto sample = [&](const std::string& series) { return metricstest::Sample(metrics, series); };
    // The labels come from the service's own list, so a reason added there is checked here without
    // a change to the test. The sample is an optional, and an empty one does not equal 0, so an
    // absent series fails too.
    for (const char* reason : lbserver::VerifiedMetrics::kRefusalReasons)
        EXPECT_EQ(sample("rollguard_verified_refusals_total{reason=\"" + std::string(reason) + "\"}"), 0) << reason;
    for (const char* reason : lbserver::VerifiedMetrics::kQueueRefusals)
        EXPECT_EQ(sample("rollguard_verify_queue_refusals_total{reason=\"" + std::string(reason) + "\"}"), 0);
    for (const char* series :
         {"rollguard_verification_seconds_count", "rollguard_verification_seconds_bucket{le=\"+Inf\"}",
          "rollguard_verify_queue_wait_seconds_count", "rollguard_verified_entries",
          "rollguard_verified_open_tickets{state=\"issued\"}", "rollguard_verified_open_tickets{state=\"started\"}",
          "rollguard_verified_open_tickets{state=\"waiting\"}"}) {
        EXPECT_EQ(sample(series), 0) << series;
    }

    r.seed = game.replay.header.seed;
    r.Issue();
    r.now += kHour + 1;  // Past the first ticket's time to start: no longer open.
    r.Issue();
    const std::string started = r.Issue();
    EXPECT_EQ(r.Call("POST", "tickets/" + started + "/start").status, 204);
    metrics = vtest::Call(r.Port(), "GET", "/metrics").body;
    // Three tickets were issued: the first ran out when the clock passed the hour, the second is
    // open and unstarted, and the third was started. That leaves one in each state.
    EXPECT_EQ(sample("rollguard_verified_open_tickets{state=\"issued\"}"), 1) << metrics;
    EXPECT_EQ(sample("rollguard_verified_open_tickets{state=\"started\"}"), 1) << metrics;

    r.now += WallOf(game) + 800;
    ASSERT_EQ(r.Call("POST", Rig::ReplayPath(started, "Ann", game.timeMs), game.bytes).status, 202);
    ASSERT_EQ(r.Decided(started)["status"], "accepted");
    // The ticket's seed is one more than the replay's, so this submission is refused at once and
    // never reaches a verifier. It feeds the refusal counters without touching the timing ones.
    const Sent reseeded = Send(game, game.bytes, game.timeMs, WallOf(game), game.replay.header.seed + 1);
    EXPECT_EQ(reseeded.answer.status, 422);
    EXPECT_TRUE(testwait::WaitUntil([&] {
        metrics = vtest::Call(r.Port(), "GET", "/metrics").body;
        return sample("rollguard_verifications_total{result=\"accepted\"}") == 1;
    })) << metrics;
    EXPECT_EQ(metricstest::ExpositionProblems(metrics), "") << metrics;
    EXPECT_EQ(sample("rollguard_verifications_total{result=\"refused\"}"), 1);
    EXPECT_EQ(sample("rollguard_verified_refusals_total{reason=\"seed\"}"), 1);
    // Two replays were sent but one was played. The seed mismatch counts as a refused
    // verification, yet adds nothing to the run time or to the queue wait.
    EXPECT_EQ(sample("rollguard_verification_seconds_count"), 1);
    // An absent series becomes 0 here and then fails the comparison, so the check does not pass
    // for want of a value.
    EXPECT_GT(sample("rollguard_verification_seconds_sum").value_or(0), 0);
    // Played on the worker at once: the rig's clock has not moved since the replay came.
    EXPECT_EQ(sample("rollguard_verify_queue_wait_seconds_count"), 1);
    EXPECT_EQ(sample("rollguard_verify_queue_wait_seconds_bucket{le=\"0.1\"}"), 1);
    EXPECT_EQ(sample("rollguard_verified_entries"), 1);
    // The accepted ticket and the one refused for its seed are both decided and no longer open.
    // The ticket issued second was never started and is still within its hour.
    EXPECT_EQ(sample("rollguard_verified_open_tickets{state=\"issued\"}"), 1) << "the unstarted ticket";
    EXPECT_EQ(sample("rollguard_verified_open_tickets{state=\"started\"}"), 0);
    EXPECT_EQ(sample("rollguard_verified_open_tickets{state=\"waiting\"}"), 0);
}

// The headless-only program verifies as the game does: a real game accepted at its time, and what
// only playing the game shows (a claimed time, a seed edited to the ticket's, a game not over)
// refused with the same reasons.
TEST_F(VerifiedService, TheHeadlessOnlyProgramDecidesAsTheGame) {
    const Recorded& game = GameOver();
    ASSERT_EQ(game.state, "JocAcabat");
    // The script stops the recording after three seconds of play. Its frames, seed and times are
    // all true, so nothing but playing it shows that the game had not ended.
    const Recorded unfinished = vtest::Record(ROLLGUARD_BIN, "seconds 3\n", 91, dir / "games" / "unfinished");
    ASSERT_EQ(unfinished.state, "Jugant");
    const std::uint64_t seed = game.replay.header.seed;
    rg::replay::Replay reseeded = game.replay;
    // Changes the seed in the header and leaves the frames as they were. Sent with a ticket for
    // seed + 1 it passes the comparison of seeds, and the verifier then plays the same inputs in a
    // different game, which lasts another time.
    reseeded.header.seed = seed + 1;
    struct Case {
        const char* what;
        std::string bytes;
        std::int64_t claimedMs;
        lbserver::UnixMs wallMs;
        std::uint64_t ticketSeed;
        const char* status;
        const char* reason;
    };
    const Case cases[] = {
        {"the game as played", game.bytes, game.timeMs, WallOf(game), seed, "accepted", ""},
        {"the claimed time edited", game.bytes, game.timeMs + 1000, WallOf(game), seed, "refused", "not the claimed"},
        {"the seed edited to the ticket's", vtest::Encoded(reseeded), game.timeMs, WallOf(game), seed + 1, "refused",
         "lasted"},
        {"a game not over", unfinished.bytes, unfinished.timeMs, WallOf(unfinished), unfinished.replay.header.seed,
         "refused", "did not end"},
    };
    // One list of decisions for each program, filled in the same order of cases. The comparison at
    // the end covers the full text of each reason, where the checks inside the loop look for a
    // piece of it.
    std::vector<nlohmann::json> decided[2];
    const std::string programs[] = {ROLLGUARD_BIN, ROLLGUARD_HEADLESS_BIN};
    for (int p = 0; p < 2; ++p) {
        lbserver::VerifiedOptions options = vtest::VerifyWith(programs[p]);
        options.waitingPerAddress = std::size(cases);
        Make(options);
        for (const Case& c : cases) {
            const Sent sent = Send(game, c.bytes, c.claimedMs, c.wallMs, c.ticketSeed);
            ASSERT_EQ(sent.answer.status, 202) << programs[p] << ", " << c.what << ": " << sent.answer.body;
            nlohmann::json status = rig->Decided(sent.ticket);
            EXPECT_EQ(status["status"], c.status) << programs[p] << ", " << c.what << ": " << status.dump();
            // An accepted ticket has no reason, so value gives an empty text; searching for the
            // empty reason of the first case finds it at position 0 and the check holds for that
            // case too.
            EXPECT_NE(status.value("reason", "").find(c.reason), std::string::npos)
                << programs[p] << ", " << c.what << ": " << status.dump();
            // The entry's id and rank are the board's: the second program's entry joins the first's.
            status.erase("entry");
            status.erase("rank");
            decided[p].push_back(status);
        }
    }
    EXPECT_EQ(decided[1], decided[0]);
}

TEST_F(VerifiedService, EveryCheckThatFailsRefusesWithItsReason) {
    const Recorded& game = GameOver();
    ASSERT_EQ(game.state, "JocAcabat");
    const fs::path games = dir / "games";
    // The line put before the usual script uses a test aid, and the recording says so. The service
    // can therefore refuse it from the file, without playing it.
    const Recorded aided =
        vtest::Record(ROLLGUARD_BIN, std::string("ball 0 0 1 1\n") + vtest::kGameOverScript, 91, games / "aided");
    const Recorded unfinished = vtest::Record(ROLLGUARD_BIN, "seconds 3\n", 91, games / "unfinished");
    ASSERT_EQ(unfinished.state, "Jugant");

    const std::uint64_t seed = game.replay.header.seed;
    const lbserver::UnixMs wall = WallOf(game);
    std::string damaged = game.bytes;
    // Flips bits of one byte in the middle and keeps the length. An XOR with a value other than
    // zero changes the byte whatever it was, so the file is certain to differ.
    damaged[damaged.size() / 2] ^= 0x5a;
    rg::replay::Replay reseeded = game.replay;
    reseeded.header.seed = seed + 1;  // Edited to the ticket's seed: another game is played.
    rg::replay::Replay otherBuild = game.replay;
    // This rig lets the replay into the queue and the refusal comes from the verifier, as 202 and
    // then "cannot verify". The service program that has learnt its game's build refuses the same
    // thing with 422, as TheVerifierOptionTurnsTheBoardOnAndAStopEndsCleanly checks.
    otherBuild.header.build = "rollguard 0.0.1";

    // What needs no simulation is refused at once (422); the rest once the game has played it.
    struct Case {
        const char* what;
        std::string bytes;
        std::int64_t claimedMs;
        lbserver::UnixMs wallMs;
        std::uint64_t ticketSeed;
        int status;
        // A piece of the reason, looked for in the ticket's status for each case, and also in the
        // answer to the POST when that is already a 422.
        const char* reason;
        const char* counted;  // The reason's label in the metrics.
    };
    // The claim has to match to the millisecond: one less than the true time is refused just as a
    // second more is. The two pace cases keep the file intact and change only the time between
    // start and submission.
    const Case cases[] = {
        {"the claimed time edited longer", game.bytes, game.timeMs + 1000, wall, seed, 202, "not the claimed",
         "claimed_time"},
        {"the claimed time edited shorter", game.bytes, game.timeMs - 1, wall, seed, 202, "not the claimed",
         "claimed_time"},
        {"another seed than the ticket's", game.bytes, game.timeMs, wall, seed + 1, 422, "not played with the ticket's",
         "seed"},
        {"the seed edited to the ticket's", vtest::Encoded(reseeded), game.timeMs, wall, seed + 1, 202, "lasted",
         "claimed_time"},
        {"a slowed-down game", game.bytes, game.timeMs, wall * 2, seed, 422, "frames took", "pace"},
        {"a game played before its start", game.bytes, game.timeMs, wall / 2, seed, 422, "frames took", "pace"},
        {"a damaged file", damaged, game.timeMs, wall, seed, 422, "cannot be read", "unreadable"},
        {"another build", vtest::Encoded(otherBuild), game.timeMs, wall, seed, 202, "cannot verify", "build"},
        {"a test aid", aided.bytes, aided.timeMs, WallOf(aided), aided.replay.header.seed, 422, "test aids",
         "test_aids"},
        {"a game not over", unfinished.bytes, unfinished.timeMs, WallOf(unfinished), unfinished.replay.header.seed, 202,
         "did not end", "unfinished"},
    };
    lbserver::VerifiedOptions options = vtest::VerifyWith(ROLLGUARD_BIN);
    // The ten replays come from one address and the loop does not wait for decisions, so five of
    // them can be waiting together. With a smaller bound some would be answered 429 in place of
    // the expected 202.
    options.waitingPerAddress = std::size(cases);
    Make(options);
    std::vector<std::string> tickets;
    for (const Case& c : cases) {
        const Sent sent = Send(game, c.bytes, c.claimedMs, c.wallMs, c.ticketSeed);
        EXPECT_EQ(sent.answer.status, c.status) << c.what << ": " << sent.answer.body;
        // A 202 carries no reason yet: it is known once the game has been played, and the next
        // loop reads it from the ticket.
        if (c.status == 422) {
            EXPECT_NE(sent.answer.Error().find(c.reason), std::string::npos) << c.what;
        }
        tickets.push_back(sent.ticket);
    }
    // A refusal made at once is stored on the ticket like a later one, so the same reading serves
    // both kinds and a player asking again gets the same reason.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const nlohmann::json status = rig->Decided(tickets[i]);
        EXPECT_EQ(status["status"], "refused") << cases[i].what << ": " << status.dump();
        EXPECT_NE(status.value("reason", "").find(cases[i].reason), std::string::npos)
            << cases[i].what << ": " << status.dump();
    }
    EXPECT_EQ(rig->Call("GET", "top").Json()["entries"].size(), 0u);
    // Each refusal is counted under its reason's label, those before the queue too.
    std::map<std::string, double> expected;
    // Starting from zero for each known label makes a refusal counted under the wrong one fail.
    // The cases give claimed_time 3, pace 2 and one each for seed, unreadable, build, test_aids
    // and unfinished: ten in all.
    for (const char* reason : lbserver::VerifiedMetrics::kRefusalReasons) expected[reason] = 0;
    for (const Case& c : cases) ++expected[c.counted];
    std::string metrics;
    // Reads the page that the polling below has just stored, so it must run after the fetch. An
    // exact match is asked for, so a refusal counted twice fails as well.
    const auto counted = [&] {
        for (const auto& [reason, count] : expected) {
            if (metricstest::Sample(metrics, "rollguard_verified_refusals_total{reason=\"" + reason + "\"}") != count)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(testwait::WaitUntil([&] {
        metrics = vtest::Call(rig->Port(), "GET", "/metrics").body;
        return counted();
    })) << metrics;

    // The same game as played passes: each case above fails for its one change.
    const Sent good = SendAsPlayed(game);
    EXPECT_EQ(rig->Decided(good.ticket)["status"], "accepted");
}

TEST_F(VerifiedService, RequestsAgainstTheTicketsRulesAreRefusedAtOnce) {
    const Recorded& game = GameOver();
    lbserver::VerifiedOptions options = vtest::VerifyWith(ROLLGUARD_BIN);
    // Small enough for the case one byte past it, 65537, and for the 65536 named in its error. The
    // recorded game must still fit, because it is also sent whole.
    options.maxReplayBytes = 64 * 1024;
    Rig& r = Make(options);
    const auto replayOf = [&](const std::string& ticket) { return Rig::ReplayPath(ticket, "Ann", game.timeMs); };

    // There is no need to wait for the decision: a ticket is used from the moment its replay is
    // taken, whether it is still queued or already decided.
    const std::string used = SendAsPlayed(game).ticket;
    // The order of issues and clock steps sets the age of each ticket. This one is never started
    // and passes its hour; startedLate is started in time and then passes three hours; fresh and
    // neverStarted come after the last step and are well within their limits.
    const std::string late = r.Issue();
    r.now += kHour + 1;
    const std::string startedLate = r.Issue();
    EXPECT_EQ(r.Call("POST", "tickets/" + startedLate + "/start").status, 204);
    r.now += 3 * kHour + 1;
    const std::string fresh = r.Issue();
    EXPECT_EQ(r.Call("POST", "tickets/" + fresh + "/start").status, 204);
    const std::string neverStarted = r.Issue();

    struct Case {
        const char* what;
        std::string method, path, body;
        // The body length to announce; the rows that use -1 send their body plainly. The row for a
        // replay too large announces 65537 bytes and has an empty body, so the refusal must come
        // from the announced length, before any bytes are read.
        long long announced;
        int status;
        // A piece of the error text. The empty one, in the row for a ticket that is no id, matches
        // whatever the answer says, so that row checks the status and the content type.
        const char* error;
    };
    // The rows run in order on shared tickets and several use fresh, so none of them may use it
    // up; the check after the loop depends on that. The time 2147483648 is one past the largest
    // signed 32-bit number, and %01 is a control byte once decoded.
    const Case cases[] = {
        {"a reused ticket", "POST", replayOf(used), game.bytes, -1, 409, "used"},
        {"a ticket started twice", "POST", "tickets/" + fresh + "/start", "", -1, 409, "started already"},
        {"a ticket never started", "POST", replayOf(neverStarted), game.bytes, -1, 409, "never started"},
        {"a ticket started after an hour", "POST", "tickets/" + late + "/start", "", -1, 410, "expired"},
        {"a replay three hours after the start", "POST", replayOf(startedLate), game.bytes, -1, 410, "expired"},
        {"an unknown ticket", "POST", replayOf(std::string(32, 'a')), game.bytes, -1, 404, "no such ticket"},
        {"a ticket that is no id", "GET", "tickets/../top", "", -1, 404, ""},
        {"a replay too large", "POST", replayOf(fresh), "", 64 * 1024 + 1, 413, "larger than 65536"},
        {"no replay", "POST", replayOf(fresh), "", -1, 400, "no replay"},
        {"no name", "POST", "tickets/" + fresh + "/replay?time=5", game.bytes, -1, 400, "name"},
        {"a control byte in the name", "POST", "tickets/" + fresh + "/replay?name=a%01&time=5", game.bytes, -1, 400,
         "name"},
        {"a time that is no number", "POST", "tickets/" + fresh + "/replay?name=Ann&time=5.5", game.bytes, -1, 400,
         "milliseconds"},
        {"a time past 32 bits", "POST", "tickets/" + fresh + "/replay?name=Ann&time=2147483648", game.bytes, -1, 400,
         "milliseconds"},
        {"a ticket asked for with GET", "GET", "tickets", "", -1, 405, "POST"},
        {"an unknown route", "GET", "scores", "", -1, 404, "no such route"},
    };
    for (const Case& c : cases) {
        const Answer answer = r.Call(c.method, c.path, c.body, c.announced);
        EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.body;
        EXPECT_NE(answer.Error().find(c.error), std::string::npos) << c.what << ": " << answer.body;
        EXPECT_EQ(answer.Header("content-type"), "application/json") << c.what;
    }
    // A ticket that ran out is still known: reading it gives 410, as starting it does, and not the
    // 404 of an id that was never issued.
    EXPECT_EQ(r.Call("GET", "tickets/" + late).status, 410);
    // Refused requests used nothing up: the fresh ticket still takes its game.
    EXPECT_EQ(r.Call("GET", "tickets/" + fresh).Json()["status"], "started");
}

// Players behind one router share its address: a ticket past the bound of unstarted ones retires
// the oldest unstarted ticket instead of locking the address out.
TEST_F(VerifiedService, OneAddressGetsABoundedNumberOfTickets) {
    lbserver::VerifiedOptions options = vtest::VerifyWith(ROLLGUARD_BIN);
    // Two limits are set apart from each other: four unstarted tickets at once, and a burst of
    // eight issues. Because the burst is larger, the test reaches the first limit and sees a
    // ticket retired before the second refuses anything.
    options.tickets.maxUnstartedPerClient = 4;
    options.tickets.issueBurst = 8;
    options.tickets.issuesPerHour = 60;  // One a minute.
    Rig& r = Make(options);

    std::vector<std::string> ids;
    for (int i = 0; i < 4; ++i) {
        ids.push_back(r.Issue());
        // Gives each ticket its own issue time, so that which one is the oldest is never in doubt.
        r.now += 1;
    }
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 4u);
    const std::string fifth = r.Issue();
    ASSERT_FALSE(fifth.empty()) << "the fifth unstarted ticket is issued";
    EXPECT_EQ(r.Call("GET", "tickets/" + ids[0]).status, 404) << "the oldest unstarted ticket is retired";
    EXPECT_EQ(r.Call("POST", "tickets/" + ids[0] + "/start").status, 404);
    for (const std::string& id : {ids[1], ids[2], ids[3], fifth})
        EXPECT_EQ(r.Call("GET", "tickets/" + id).Json()["status"], "issued") << id;
    EXPECT_EQ(r.Call("POST", "tickets/" + ids[1] + "/start").status, 204);
    // Starting ids[1] left three unstarted: ids[2], ids[3] and the fifth. This issue makes four,
    // which is the bound and not past it, so the next oldest stays.
    EXPECT_FALSE(r.Issue().empty()) << "a started ticket no longer counts";
    EXPECT_EQ(r.Call("GET", "tickets/" + ids[2]).Json()["status"], "issued") << "nothing retired: 4 unstarted";
    EXPECT_EQ(r.CallFrom("127.0.0.2", "POST", "tickets").status, 201) << "another address has its own";
    EXPECT_EQ(r.Call("GET", "tickets/" + ids[2]).Json()["status"], "issued");

    // The rate per address still holds: the burst of 8 is spent.
    EXPECT_FALSE(r.Issue().empty());
    EXPECT_FALSE(r.Issue().empty());
    const Answer refused = r.Call("POST", "tickets");
    EXPECT_EQ(refused.status, 429);
    EXPECT_NE(refused.Error().find("too many tickets"), std::string::npos) << refused.body;
    // Sixty tickets an hour is one every sixty seconds, so that is how long the address must wait
    // for its next.
    EXPECT_EQ(refused.Header("retry-after"), "60");
    r.now += 60'000;
    EXPECT_FALSE(r.Issue().empty()) << "a minute refills one ticket";
    // The minute gave back a single ticket, not the burst, so a second request straight after it
    // is refused.
    EXPECT_EQ(r.Call("POST", "tickets").status, 429);

    // Seeds the service draws for itself: in [1, 2^53), all different.
    std::set<std::uint64_t> seeds;
    // Calls the generator directly, since the rig's tickets use the test's seed. A double holds
    // each integer below 2^53 exactly, so a JSON reader that keeps numbers as doubles gets the
    // same seed. A thousand draws from so many values have next to no chance of a repeat.
    for (int i = 0; i < 1000; ++i) {
        const std::uint64_t s = lbserver::MakeSeed();
        EXPECT_GE(s, 1u);
        EXPECT_LT(s, std::uint64_t{1} << 53);
        seeds.insert(s);
        EXPECT_TRUE(lbserver::IsTicketId(lbserver::MakeTicketId()));
    }
    EXPECT_EQ(seeds.size(), 1000u);
}

TEST_F(VerifiedService, AFullQueueRefusesWithRetryAfterAndShutdownKillsTheVerifier) {
    const Recorded& game = GameOver();
    // The verifier notes its pid and sleeps far longer than the test runs, so the first game stays
    // with the worker until the service is stopped.
    lbserver::VerifiedOptions options =
        vtest::VerifyWith(FakeVerifier("slow", WritePidThen(dir / "pid", "exec sleep 600")));
    options.workers = 1;
    // With one worker and one place, the first game is being verified, the second waits and the
    // third finds the queue full.
    options.queueCapacity = 1;
    Rig& r = Make(options);
    const Sent first = SendAsPlayed(game);
    ASSERT_EQ(first.answer.status, 202);
    // The second game must not be sent before the worker has taken the first. Until then the first
    // fills the one place, and the second would be refused in place of the third.
    testwait::WaitUntil([&] { return r.Call("GET", "tickets/" + first.ticket).Json()["status"] == "verifying"; });
    ASSERT_EQ(r.Call("GET", "tickets/" + first.ticket).Json()["status"], "verifying");
    const Sent second = SendAsPlayed(game);
    EXPECT_EQ(second.answer.status, 202);
    // The one submission waiting is from this same address, which therefore has no more than its
    // own to give up. Nothing is evicted, and the refusal is counted as queue_full.
    const Sent third = SendAsPlayed(game);
    EXPECT_EQ(third.answer.status, 429) << third.answer.body;
    EXPECT_NE(third.answer.Error().find("queue is full"), std::string::npos);
    EXPECT_FALSE(third.answer.Header("retry-after").empty());
    EXPECT_EQ(r.Call("GET", "tickets/" + third.ticket).Json()["status"], "started") << "the ticket is still good";
    const std::string metrics = vtest::Call(r.Port(), "GET", "/metrics").body;
    EXPECT_EQ(metricstest::Sample(metrics, "rollguard_verify_queue_refusals_total{reason=\"queue_full\"}"), 1)
        << metrics;

    // The ticket can read "verifying" before the script has got as far as writing its pid, so the
    // file is waited for on its own.
    ASSERT_TRUE(testwait::WaitUntil([&] { return fs::exists(dir / "pid"); })) << "the verifier never started";
    const pid_t child = std::stoi(lbtest::ReadFile(dir / "pid"));
    // Signal 0 delivers nothing and only reports whether the process exists.
    ASSERT_EQ(::kill(child, 0), 0) << "the verifier runs";
    r.Stop();
    // A killed child that nobody has waited for still exists as a zombie, and signal 0 would still
    // succeed. The failure here shows that the service also collected its exit status.
    EXPECT_NE(::kill(child, 0), 0) << "the verifier was killed and reaped with the service";

    // The submissions were left undecided, to be verified at the next start.
    EXPECT_EQ(r.verifiedStore->Find(first.ticket)->state, lbserver::TicketState::Queued);
    EXPECT_EQ(r.verifiedStore->Find(second.ticket)->state, lbserver::TicketState::Queued);
}

TEST_F(VerifiedService, ARestartLosesNoSubmissionAndNoEntry) {
    const Recorded& game = GameOver();
    lbserver::VerifiedOptions stalled = vtest::VerifyWith(FakeVerifier("slow", "exec sleep 600"));
    stalled.workers = 1;
    Make(stalled);
    const Sent waiting = SendAsPlayed(game);
    ASSERT_EQ(waiting.answer.status, 202);
    // The clock belongs to the rig and goes with it on the next line, so the time of arrival is
    // copied out first.
    const lbserver::UnixMs arrived = rig->now;
    rig.reset();  // Stopped while the game was being played again.

    // The same database with the real game as verifier. Nothing is sent again: the decision that
    // follows comes from the submission the first service left behind.
    Rig& r = Make();
    // The new rig has a clock of its own. It is put five seconds after the arrival so that time
    // does not run backwards across the restart.
    r.now = arrived + 5000;
    const nlohmann::json status = r.Decided(waiting.ticket);
    ASSERT_EQ(status["status"], "accepted") << status.dump();
    rig.reset();

    // A third service, started after the decision. It shows that the entry, its replay and the
    // ticket's answer come from the database and not from the memory of the service that decided.
    Rig& again = Make();
    const nlohmann::json top = again.Call("GET", "top").Json();
    ASSERT_EQ(top["entries"].size(), 1u);
    EXPECT_EQ(top["entries"][0]["id"], status["entry"]);
    EXPECT_TRUE(again.Call("GET", "entries/" + status["entry"].get<std::string>() + "/replay").body == game.bytes);
    EXPECT_EQ(again.Call("GET", "tickets/" + waiting.ticket).Json()["status"], "accepted");
}

TEST_F(VerifiedService, AVerifierThatFailsNeverAcceptsAGame) {
    const Recorded& game = GameOver();
    struct Case {
        const char* what;
        // The body of the script standing in for the game. An empty one means that the verifier's
        // path leads to no file at all.
        std::string script;
        const char* reason;
    };
    // The dump without keys is valid JSON and must be refused all the same. In the case that exits
    // with 1, the expected reason has the script's message without the "rollguard: " it was
    // printed with.
    const Case cases[] = {
        {"it crashes", "kill -SEGV $$", "crashed"},
        {"it runs past its budget", "exec sleep 600", "budget"},
        {"it prints no dump", "echo 'not a dump'", "not a dump"},
        {"it prints a dump without the keys", "echo '{\"frame\":3}'", "not a dump"},
        {"it fails", "echo 'rollguard: out of memory' >&2; exit 1", "exit status 1): out of memory"},
        {"it writes without end", "exec yes", "more than it may"},
        {"it cannot be run", "", "cannot be run"},
    };
    for (const Case& c : cases) {
        std::string program = FakeVerifier("fake", c.script);
        if (c.script.empty()) program = (dir / "missing").string();
        lbserver::VerifiedOptions options = vtest::VerifyWith(program);
        // Short enough that the sleeping script is stopped soon. The output bound on the next
        // line, 1048576 bytes, is there for the script that prints without end.
        options.verifier.budget = std::chrono::milliseconds(1500);
        options.verifier.maxOutputBytes = 1 << 20;
        Make(options);
        const Sent sent = SendAsPlayed(game);
        // Each script fails in the same way whenever it is run, so trying again does not help and
        // the ticket ends refused. AFailedVerificationIsTriedAgain has the opposite case, a
        // verifier that fails once.
        const nlohmann::json status = rig->Decided(sent.ticket);
        EXPECT_EQ(status["status"], "refused") << c.what << ": " << status.dump();
        const std::string reason = status.value("reason", "");
        EXPECT_TRUE(reason.starts_with("cannot verify: ")) << c.what << ": " << reason;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
    }
}

// A frame in play longer than a window or a page gives one is refused, whatever the wall time:
// the physics plays a third of a second of it and the clock counts no more. A frame longer than any
// recorder writes is not even read.
TEST_F(VerifiedService, FramesInPlayOverTheCapAreRefused) {
    const Recorded& game = GameOver();
    rg::replay::Replay stalled = game.replay;
    rg::replay::Replay sixty = game.replay;
    // Both replays get six idle frames straight after the first frame, of 20 s in one and of 60 s
    // in the other. The real frames and their inputs follow unchanged.
    for (int i = 0; i < 6; ++i) {
        rg::replay::Frame idle;
        idle.dt = 20;
        stalled.frames.insert(stalled.frames.begin() + 1, idle);
        idle.dt = 60;
        sixty.frames.insert(sixty.frames.begin() + 1, idle);
    }
    Make();
    // Six frames of 20 s are 120 s, and the wall time grows by as much, so the pace is right and
    // the length of a single frame is what is left to refuse. The file can be read, so the answer
    // is 202 and the refusal comes from playing it.
    const Sent overCap =
        Send(game, vtest::Encoded(stalled), game.timeMs, WallOf(game) + 120'000, game.replay.header.seed);
    EXPECT_EQ(overCap.answer.status, 202) << overCap.answer.body;
    const nlohmann::json status = rig->Decided(overCap.ticket);
    EXPECT_EQ(status["status"], "refused") << status.dump();
    EXPECT_NE(status.value("reason", "").find("in play lasts 20.000 s, longer than a window or a page gives one"),
              std::string::npos)
        << status.dump();
    // Six frames of a minute add 360 s to the wall time as well. Here the file itself is rejected
    // as unreadable, at once and with no verifier run.
    const Sent minute = Send(game, vtest::Encoded(sixty), game.timeMs, WallOf(game) + 360'000, game.replay.header.seed);
    EXPECT_EQ(minute.answer.status, 422) << minute.answer.body;
    EXPECT_NE(minute.answer.Error().find("frame time is out of range"), std::string::npos) << minute.answer.body;
    EXPECT_EQ(rig->Call("GET", "top").Json()["entries"].size(), 0u);
}

// A game cut into frames of 1/660 s (1.5 ms each, counted 2 ms) shows a third more on the game clock
// than it lasted; the board ranks it by no more than its exact time gains at 60 frames a second.
TEST_F(VerifiedService, ShortFramesGainNothingOnTheBoard) {
    const Recorded& game = GameOver();
    rg::replay::Replay cut = game.replay;
    cut.frames.clear();
    for (size_t i = 0; i < game.replay.frames.size(); ++i) {
        const rg::replay::Frame& frame = game.replay.frames[i];
        if (i == 0) {
            cut.frames.push_back(frame);
            continue;
        }
        // Eleven parts of a frame of 1/60 s last 1/660 s each and add up to the same time, so the
        // cut game lasts as long as the original.
        for (int k = 0; k < 11; ++k) {
            rg::replay::Frame part = frame;
            part.dt = frame.dt / 11;
            // The presses, the releases, the back key and the events stay on the first part alone.
            // Copied to the others, one tap would be played eleven times and the game would be
            // another.
            if (k > 0) {
                part.wentDown = part.wentUp = part.back = false;
                part.events.clear();
            }
            cut.frames.push_back(part);
        }
    }
    const fs::path folder = dir / "cut";
    fs::create_directories(folder);
    std::string error;
    ASSERT_TRUE(rg::replay::WriteFile(folder / "cut.rgr", cut, error)) << error;
    std::ofstream(folder / "settings.toml") << "[leaderboard]\nbase_url = \"http://127.0.0.1:9/lb/\"\n";
    // The game is played here first to learn what its clock shows for the cut replay, because the
    // claim must match that. Parsing without exceptions turns bad output into a value that is no
    // object, which the next ASSERT reports with its text.
    const nlohmann::json played = nlohmann::json::parse(
        LastLine(RunCommand(std::string(ROLLGUARD_BIN) + " --headless --quiet --settings " +
                            (folder / "settings.toml").string() + " --prefs " + (folder / "prefs.json").string() +
                            " --replay " + (folder / "cut.rgr").string() + " --verify-seed " +
                            std::to_string(cut.header.seed) + " 2>&1")
                     .out),
        nullptr, false);
    ASSERT_TRUE(played.is_object() && played.contains("verifiedTimeMs")) << played.dump();
    ASSERT_EQ(played["estat"], "JocAcabat");
    const int clockMs = played["tempsJocMs"];

    Make();
    // The wall time is that of the original game, since cutting the frames did not change how long
    // they last. The claim is the inflated clock time, and it is honest: the verifier's clock
    // shows the same.
    const Sent sent = Send(game, vtest::Encoded(cut), clockMs, WallOf(game), cut.header.seed);
    ASSERT_EQ(sent.answer.status, 202) << sent.answer.body;
    const nlohmann::json status = rig->Decided(sent.ticket);
    ASSERT_EQ(status["status"], "accepted") << status.dump();
    // The uncut game goes on the same board, to show that the correction leaves a replay at 60
    // frames a second with the time its clock showed.
    const Sent honest = SendAsPlayed(game);
    ASSERT_EQ(rig->Decided(honest.ticket)["status"], "accepted");
    const nlohmann::json top = rig->Call("GET", "top").Json()["entries"];
    ASSERT_EQ(top.size(), 2u);
    std::map<std::string, int> timeOf;
    // Looked up by entry id, because the order of the two on the board depends on the times being
    // tested.
    for (const auto& entry : top) timeOf[entry["id"]] = entry["timeMs"];
    EXPECT_EQ(timeOf[rig->Decided(honest.ticket)["entry"]], game.timeMs) << "a game at 60 fps keeps its clock's time";
    // Each frame in play lasted 1/660 s and counted 2 ms: the exact time is the clock's times 1000 / 1320.
    const double exactMs = clockMs * 1000.0 / 1320.0;
    EXPECT_LE(timeOf[status["entry"]], exactMs * 1.0203 + 2) << "claimed " << clockMs;
    EXPECT_GE(timeOf[status["entry"]], exactMs) << "claimed " << clockMs;
}

// The rewarded video the player's game offered is offered again by the verifier, whose own settings
// have no advertising section.
TEST_F(VerifiedService, AGameContinuedAfterTheVideoVerifies) {
    const std::string ads =
        "[ads]\napp_id = \"ca-app-pub-0000000000000000~0000000000\"\n"
        "banner_id = \"ca-app-pub-0000000000000000/0000000001\"\n"
        "rewarded_id = \"ca-app-pub-0000000000000000/0000000002\"\nvideo_seconds = 5\n";
    // After the usual game over, the script takes the offered video, finishes it and plays on for
    // up to forty seconds. The advertising settings go to this recording only; Make below is given
    // none.
    const Recorded continued = vtest::Record(
        ROLLGUARD_BIN, std::string(vtest::kGameOverScript) + "click BtnContinuarVideo\nad-finish\nseconds 40\n", 91,
        dir / "continued", ads);
    ASSERT_EQ(continued.state, "JocAcabat");
    // Without the video the recording would stop at the first game over and the test would prove
    // nothing. More than a second of extra game time shows that play did resume.
    ASSERT_GT(continued.timeMs, GameOver().timeMs + 1000) << "the game went on after the video";
    Make();
    const Sent sent = SendAsPlayed(continued);
    ASSERT_EQ(sent.answer.status, 202) << sent.answer.body;
    const nlohmann::json status = rig->Decided(sent.ticket);
    EXPECT_EQ(status["status"], "accepted") << status.dump();
}

// A verifier that could not decide leaves the submission waiting; it is verified again later.
TEST_F(VerifiedService, AFailedVerificationIsTriedAgain) {
    const Recorded& game = GameOver();
    const std::string marker = (dir / "crashed-once").string();
    // The first run finds no marker, creates it and kills itself. Later runs find it and become
    // the real game with the arguments they were given, so the second try gives a true verdict.
    Make(vtest::VerifyWith(FakeVerifier("flaky", "if [ ! -e " + marker + " ]; then : > " + marker +
                                                     "; kill -SEGV $$; fi\nexec " + ROLLGUARD_BIN + " \"$@\"")));
    const Sent sent = SendAsPlayed(game);
    ASSERT_EQ(sent.answer.status, 202) << sent.answer.body;
    const nlohmann::json status = rig->Decided(sent.ticket);
    EXPECT_EQ(status["status"], "accepted") << status.dump();
    EXPECT_TRUE(fs::exists(marker)) << "the first run crashed";
    // The decision shows before its count: wait for the count.
    Answer metrics;
    EXPECT_TRUE(testwait::WaitUntil([&] {
        metrics = vtest::Call(rig->Port(), "GET", "/metrics");
        return metrics.body.find("rollguard_verifications_total{result=\"accepted\"} 1") != std::string::npos;
    })) << metrics.body;
    // The crashed run is counted on its own as failed, beside the accepted one: the counter
    // follows verifier runs here, while the player sees one final answer.
    EXPECT_NE(metrics.body.find("rollguard_verifications_total{result=\"failed\"} 1"), std::string::npos);
}

// A forged replay is refused before it costs a verifier run; one address flooding the queue holds
// only its own few places, and an honest game from another address is verified meanwhile.
TEST_F(VerifiedService, BombsAreRefusedBeforeTheQueueAndAFloodLeavesRoomForOthers) {
    const Recorded& game = GameOver();
    const std::string ran = (dir / "ran").string();
    // If this verifier were ever run it would leave a file behind, and the absence of that file is
    // the proof that both replays were refused before the queue.
    lbserver::VerifiedOptions never = vtest::VerifyWith(FakeVerifier("never", ": > " + ran + "\nexit 1"));
    Make(never);
    rg::replay::Replay bomb = game.replay;
    rg::replay::Frame idle;
    idle.dt = 0;
    // A hundred thousand frames of no length add nothing to the duration, so the pace and the seed
    // are still right. The number of frames is what gives it away.
    bomb.frames.insert(bomb.frames.begin() + 1, 100'000, idle);
    rg::replay::Replay old = game.replay;
    // A replay without the settings it was played with is taken for one from an older build, and
    // is refused from the file alone.
    old.header.settings.clear();
    const Sent bombed = Send(game, vtest::Encoded(bomb), game.timeMs, WallOf(game), game.replay.header.seed);
    EXPECT_EQ(bombed.answer.status, 422) << bombed.answer.body;
    EXPECT_NE(bombed.answer.Error().find("more than a display draws"), std::string::npos) << bombed.answer.body;
    const Sent older = Send(game, vtest::Encoded(old), game.timeMs, WallOf(game), game.replay.header.seed);
    EXPECT_EQ(older.answer.status, 422) << older.answer.body;
    EXPECT_NE(older.answer.Error().find("older build"), std::string::npos) << older.answer.body;
    EXPECT_EQ(rig->Call("GET", "tickets/" + bombed.ticket).Json()["status"], "refused");
    EXPECT_EQ(rig->Call("POST", Rig::ReplayPath(bombed.ticket, "Ann", game.timeMs), game.bytes).status, 409)
        << "the ticket is used up";
    EXPECT_FALSE(fs::exists(ran)) << "no verifier ran";

    lbserver::VerifiedOptions options = vtest::VerifyWith(ROLLGUARD_BIN);
    options.workers = 1;
    options.queueCapacity = 4;
    Rig& r = Make(options);
    r.seed = game.replay.header.seed;
    // Issues a ticket to this source address and starts it, but sends no replay. The replays go
    // out later, once the clock has moved on by the length of the game for all the tickets
    // together.
    const auto sendFrom = [&](const std::string& source) {
        const std::string ticket = r.CallFrom(source, "POST", "tickets").Json().value("ticket", "");
        EXPECT_EQ(r.CallFrom(source, "POST", "tickets/" + ticket + "/start").status, 204);
        return ticket;
    };
    std::vector<std::string> flood;
    for (int i = 0; i < 6; ++i) flood.push_back(sendFrom("127.0.0.2"));
    const std::string honest = sendFrom("127.0.0.1");
    // One step serves the seven tickets, since they were started at the same time on the rig's
    // clock. Without it each replay would be refused for its pace before it reached the queue.
    r.now += WallOf(game);
    int queued = 0;
    for (const std::string& ticket : flood) {
        const Answer answer =
            r.CallFrom("127.0.0.2", "POST", Rig::ReplayPath(ticket, "Flood", game.timeMs), game.bytes);
        EXPECT_TRUE(answer.status == 202 || answer.status == 429) << answer.body;
        queued += answer.status == 202;
    }
    EXPECT_LE(queued, 3) << "two waiting and perhaps one taken by the worker";
    const std::string metrics = vtest::Call(r.Port(), "GET", "/metrics").body;
    // Whatever was not queued must have been refused for the address's own bound and not because
    // the queue was full. With three queued, the other three of the six are counted here.
    EXPECT_EQ(metricstest::Sample(metrics, "rollguard_verify_queue_refusals_total{reason=\"address_waiting\"}"),
              static_cast<double>(flood.size()) - queued)
        << metrics;
    // At most two of the four places are taken by the flooding address, so this one is admitted
    // with no eviction, and the single worker reaches it in turn.
    const Answer sent = r.Call("POST", Rig::ReplayPath(honest, "Ann", game.timeMs), game.bytes);
    ASSERT_EQ(sent.status, 202) << sent.body;
    EXPECT_EQ(r.Decided(honest)["status"], "accepted");
}

// Two instances on one PostgreSQL board: of two starts (or two submissions) at once exactly one
// wins, and the submission queued is the one whose name is stored.
TEST_F(VerifiedServiceOnPostgres, TwoInstancesStartAndSubmitATicketOnce) {
    const Recorded& game = GameOver();
    lbserver::VerifiedOptions options = vtest::VerifyWith(FakeVerifier("slow", "exec sleep 600"));
    // The verifier sleeps on and nothing leaves the queue, so the eight submissions pile up, all
    // from one address. The bounds are raised to keep a 429 out of the race.
    options.waitingPerAddress = 100;
    options.queueCapacity = 100;
    Rig& first = Make(options);
    // A second service on the same database with a folder of its own. The two share nothing else,
    // so it must be the database that settles which of them wins.
    Rig second(db, dir / "second", options);
    // Either service must agree with the replay's seed. Here the tickets are issued by the first,
    // and the second sees them through the store.
    first.seed = second.seed = game.replay.header.seed;
    constexpr int kTickets = 8;
    for (int t = 0; t < kTickets; ++t) {
        const std::string ticket = first.Issue();
        ASSERT_FALSE(ticket.empty());
        std::array<int, 2> started{}, submitted{};
        // Both threads wait here until the other has arrived, so the two requests leave nearly
        // together. Each writes its own place in the array, and the results are read after the
        // block has joined both threads.
        std::latch go(2);
        const auto race = [&](Rig& rig, int side) {
            go.arrive_and_wait();
            started[side] = rig.Call("POST", "tickets/" + ticket + "/start").status;
        };
        { std::jthread a(race, std::ref(first), 0), b(race, std::ref(second), 1); }
        // Which instance wins is left open: the smaller status must be the success and the larger
        // the conflict. Two successes or two conflicts both fail.
        EXPECT_EQ(std::min(started[0], started[1]), 204) << t;
        EXPECT_EQ(std::max(started[0], started[1]), 409) << t;
        // The second clock is set first and the first then takes the same value, so both instances
        // see the same wall time for the game.
        first.now = second.now = first.now + WallOf(game);
        std::latch send(2);
        const auto submit = [&](Rig& rig, int side, const std::string& name) {
            send.arrive_and_wait();
            submitted[side] = rig.Call("POST", Rig::ReplayPath(ticket, name, game.timeMs), game.bytes).status;
        };
        { std::jthread a(submit, std::ref(first), 0, "A"), b(submit, std::ref(second), 1, "B"); }
        ASSERT_EQ(std::min(submitted[0], submitted[1]), 202) << t;
        EXPECT_EQ(std::max(submitted[0], submitted[1]), 409) << t;
        // The name in the store has to be that of the request answered 202. Had the loser's write
        // landed after the winner's, a player told 409 would appear on the board in place of the
        // one told 202.
        const std::string stored = first.verifiedStore->Find(ticket)->name;
        EXPECT_EQ(stored, submitted[0] == 202 ? "A" : "B") << t << ": the 202 went to the other name";
    }
}

// The bound on an address's unstarted tickets counts what every instance issued: the oldest goes,
// whichever instance issued it, and a ticket started on one is no longer counted by the other.
TEST_F(VerifiedServiceOnPostgres, AnAddressesUnstartedTicketsAreBoundedAcrossInstances) {
    lbserver::VerifiedOptions options = vtest::VerifyWith(ROLLGUARD_BIN);
    options.tickets.maxUnstartedPerClient = 3;
    Rig& first = Make(options);
    Rig second(db, dir / "second", options);
    std::vector<std::string> ids;
    // The tickets are issued by the first, the second and the first again, a millisecond apart.
    // The two clocks are kept equal because the age of a ticket is compared across instances.
    for (Rig* rig : {&first, &second, &first}) {
        ids.push_back(rig->Issue());
        first.now += 1;
        second.now = first.now.load();
    }
    // The fourth unstarted ticket for a bound of three. The one to retire was issued by the other
    // instance, so a count kept in each service's memory would miss it.
    const std::string fourth = second.Issue();
    ASSERT_FALSE(fourth.empty());
    EXPECT_EQ(second.Call("GET", "tickets/" + ids[0]).status, 404) << "the first instance's oldest is retired";
    EXPECT_EQ(first.Call("GET", "tickets/" + ids[0]).status, 404);
    EXPECT_EQ(second.Call("POST", "tickets/" + ids[1] + "/start").status, 204);
    // Starting ids[1] on the second instance left ids[2] and the fourth. This issue on the first
    // makes three, which is within the bound, so both must still be there.
    EXPECT_FALSE(first.Issue().empty());
    for (const std::string& id : {ids[2], fourth})
        EXPECT_EQ(first.Call("GET", "tickets/" + id).Json()["status"], "issued") << "a started ticket no longer counts";
    EXPECT_EQ(first.Call("GET", "tickets/" + ids[1]).Json()["status"], "started");
}

TEST_F(VerifiedService, TopHoldsTheHundredBestBestFirstAndEarlierFirstAtEqualTimes) {
    lbserver::VerifiedOptions idle = vtest::VerifyWith(ROLLGUARD_BIN);
    idle.workers = 0;  // The test decides the submissions itself.
    Rig& r = Make(idle);
    lbserver::VerifiedStore& store = *r.verifiedStore;
    // Entries made straight in the store: (time, arrival) pairs in an order of their own.
    std::vector<std::pair<int, lbserver::UnixMs>> made;
    // The times take fifty values, so there are ties, while the arrivals are all different because
    // 53 and 105 share no factor. For example i = 1, 51 and 101 all last 37000 ms and arrive at
    // 1000053, 1000078 and 1000103, so they must rank in that order.
    for (int i = 0; i < 105; ++i) made.push_back({(i * 37) % 50 * 1000, 1'000'000 + (i * 53) % 105});
    std::vector<std::string> ids;
    for (size_t i = 0; i < made.size(); ++i) {
        lbserver::Ticket ticket;
        ticket.id = lbserver::MakeTicketId();
        ticket.issuedMs = 1;
        // Takes the ticket to the point where a worker holds it with its replay. Accept works from
        // there and only for the same holder.
        ticket = vtest::Claimed(store, ticket, "replay " + std::to_string(i));
        ASSERT_EQ(store.Accept(vtest::kTestHolder, ticket,
                               {ticket.entry, "P" + std::to_string(i), made[i].first, made[i].second}),
                  lbserver::VerifiedStore::Acceptance::Made);
        ids.push_back(ticket.entry);
    }
    const nlohmann::json top = r.Call("GET", "top").Json()["entries"];
    ASSERT_EQ(top.size(), 100u);
    for (size_t i = 1; i < top.size(); ++i) {
        const int before = top[i - 1]["timeMs"], after = top[i]["timeMs"];
        // The best game is the longest, so the times go down the list. Equal neighbours are
        // allowed here; their order is checked by id further down.
        EXPECT_GE(before, after) << i;
    }
    std::vector<size_t> order(made.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // The expected order is worked out from the made-up pairs and not from the store: longer
    // first, then earlier arrival. No two arrivals are equal, so it leaves no tie open.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return made[a].first != made[b].first ? made[a].first > made[b].first : made[a].second < made[b].second;
    });
    for (size_t place = 0; place < 100; ++place) {
        EXPECT_EQ(top[place]["id"], ids[order[place]]) << place;
        EXPECT_EQ(store.PlaceOf(ids[order[place]]), static_cast<int>(place + 1));
    }
    // Places go on past the hundred that the page shows, so the shortest and latest of the 105
    // still has one.
    EXPECT_EQ(store.PlaceOf(ids[order[104]]), 105);
    EXPECT_EQ(*store.EntryReplay(ids[7]), "replay 7");

    // A ticket decided already (by another instance, or before a restart) makes no second entry.
    lbserver::Ticket again;
    again.id = lbserver::MakeTicketId();
    again = vtest::Claimed(store, again, "replay again");
    // The ticket is being verified by kTestHolder, so another holder gets the same answer as for a
    // decided ticket and nothing changes: the rightful holder's Accept succeeds straight after.
    EXPECT_EQ(store.Accept("another", again, {lbserver::MakeEntryId(), "Q", 1, 1}),
              lbserver::VerifiedStore::Acceptance::AlreadyDecided)
        << "only the worker that took it decides it";
    ASSERT_EQ(store.Accept(vtest::kTestHolder, again, {lbserver::MakeEntryId(), "Q", 1, 1}),
              lbserver::VerifiedStore::Acceptance::Made);
    EXPECT_EQ(store.Accept(vtest::kTestHolder, again, {lbserver::MakeEntryId(), "Q", 1, 1}),
              lbserver::VerifiedStore::Acceptance::AlreadyDecided);
    // The entry id is taken as well, but the decided ticket is noticed first. IdTaken is for a
    // ticket that can still be decided, as with clash below.
    EXPECT_EQ(store.Accept(vtest::kTestHolder, again, {ids[0], "Q", 1, 1}),
              lbserver::VerifiedStore::Acceptance::AlreadyDecided);
    // The 105 entries and the one just made. The refused calls to Accept left nothing behind.
    EXPECT_EQ(store.Top(1000).size(), 106u);
    lbserver::Ticket clash;
    clash.id = lbserver::MakeTicketId();
    clash = vtest::Claimed(store, clash, "replay clash");
    // An id already on the board must not overwrite its entry. The ticket stays with its holder
    // and keeps its replay, so the call can be made again with another id.
    EXPECT_EQ(store.Accept(vtest::kTestHolder, clash, {ids[0], "R", 1, 1}),
              lbserver::VerifiedStore::Acceptance::IdTaken);
    EXPECT_EQ(store.Find(clash.id)->state, lbserver::TicketState::Verifying) << "nothing changed";
    EXPECT_EQ(store.SubmittedReplay(clash.id), "replay clash");

    // The operator's commands, on the running board's database.
    const auto admin = [&](const std::string& args, int& status) {
        std::string out;
        FILE* pipe =
            popen((std::string(ROLLGUARD_SERVER_BIN) + " admin --db '" + db + "' " + args + " 2>&1").c_str(), "r");
        if (!pipe) return out;
        char buffer[4096];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        // pclose gives the raw wait status, which has to be decoded before it can be compared with
        // an exit code.
        const int wait = pclose(pipe);
        status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
        return out;
    };
    int status = -1;
    const std::string listed = admin("verified-list", status);
    EXPECT_EQ(status, 0) << listed;
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 106) << listed;
    // Each line holds the place, the entry id and the name with tabs between them, and the best
    // comes first.
    EXPECT_TRUE(listed.starts_with("1\t" + ids[order[0]] + "\tP")) << listed.substr(0, 200);
    const std::string removed = admin("verified-remove " + ids[order[0]], status);
    EXPECT_EQ(status, 0) << removed;
    // Place 0 means that the entry is not on the board. The running service sees the removal at
    // once, though another process made it: the next best game moves up and the replay is gone.
    EXPECT_EQ(store.PlaceOf(ids[order[0]]), 0);
    EXPECT_EQ(r.Call("GET", "top").Json()["entries"][0]["id"], ids[order[1]]);
    EXPECT_EQ(r.Call("GET", "entries/" + ids[order[0]] + "/replay").status, 404);
    admin("verified-remove " + ids[order[0]], status);
    EXPECT_EQ(status, 1) << "no such entry any more";
    EXPECT_FALSE(store.SubmittedReplay(again.id)) << "an accepted ticket keeps no replay of its own";
}

TEST(VerifiedServiceOff, EveryRouteIsNotFoundAndThePageHasNoAddress) {
    const fs::path dir = lbtest::MakeTempDir("rollguard-verified-off");
    {
        // The inner block ends the server, the service, the board and the store before the folder
        // with their database is removed. They are declared so that each comes after what it
        // refers to.
        lbserver::SqliteStore store((dir / "board.db").string());
        lbserver::Board board(store, 100);
        const auto limits = lbserver::MakeMemoryLimits({});
        fs::create_directories(dir / "web");
        lbserver::WebOptions web;
        web.files = std::make_shared<const lbserver::StaticFiles>(dir / "web");
        lbserver::Service service(store, board, *limits, {}, lbserver::Service::SteadyNow, web);
        lbserver::HttpServerOptions transport;
        transport.host = "127.0.0.1";
        transport.threads = 1;
        lbserver::HttpServer server(service, transport);
        for (const char* target : {"/verified/v1/info", "/verified/v1/top", "/verified/v1/tickets"}) {
            EXPECT_EQ(vtest::Call(server.Port(), "GET", target).status, 404) << target;
            EXPECT_EQ(vtest::Call(server.Port(), "POST", target).status, 404) << target;
        }
        const vtest::Answer settings = vtest::Call(server.Port(), "GET", "/rollguard-settings.toml");
        EXPECT_EQ(settings.status, 200);
        EXPECT_EQ(settings.body.find("verified_url"), std::string::npos) << settings.body;
        // The peer board still refuses a body past its bound, with no body of its own.
        const vtest::Answer large = vtest::Call(server.Port(), "POST", "/lb/x/pipe", "", 5000);
        EXPECT_EQ(large.status, 413);
        EXPECT_EQ(large.body, "");
        // The server stops first, so that no request can reach a board that has been stopped.
        server.Stop();
        board.Stop();
    }
    std::error_code ignored;
    // The form with an error code does not throw, so a folder that cannot be removed does not fail
    // the test.
    fs::remove_all(dir, ignored);
}

TEST_F(VerifiedService, AGameRecordedByTheNodeBuildVerifiesOnTheNativeVerifier) {
#ifndef ROLLGUARD_WEB_BUILD_DIR
    GTEST_SKIP() << "no browser build configured (ROLLGUARD_WEB_BUILD_DIR; scripts/test sets it)";
#else
    const fs::path build = ROLLGUARD_WEB_BUILD_DIR;
    ASSERT_TRUE(fs::exists(build / "rollguard.js"))
        << "the node driver is missing: run scripts/web --build-only (build folder " << build << ")";
    // The build folder is passed in the environment of the driver, in front of the command. The
    // result is used where other tests give the path of the game, so Record must run it through a
    // shell.
    const std::string node =
        "ROLLGUARD_WEB_BUILD='" + build.string() + "' " ROLLGUARD_SOURCE_DIR "/scripts/rollguard-node";
    // At 60 frames a second, and in the frames of a loaded page: frames capped at a third of a
    // second, a pause whose frames carry the time the capped frames were owed.
    const std::string loaded =
        "tap-cell 2 3\nframes 40\ntap-cell 7 7\ndt 0.3333282471\nframes 12\nfocus-lost\n"
        "frames 1\ndt 2.5\nframes 2\nback\ndt 0.1\nframes 30\ndt 0.3333282471\nseconds 60\n";
    Make();
    // Both games go to one service with the native game as verifier. An accepted status means that
    // the browser build and the native one reached the same end and the same clock time from the
    // same frames.
    for (const std::string& script : {std::string(vtest::kGameOverScript), loaded}) {
        const Recorded game = vtest::Record(node, script, 91, dir / "node-game");
        ASSERT_EQ(game.state, "JocAcabat") << script;
        ASSERT_FALSE(game.bytes.empty()) << "the node driver wrote no replay";
        const Sent sent = SendAsPlayed(game);
        ASSERT_EQ(sent.answer.status, 202) << sent.answer.body;
        const nlohmann::json status = rig->Decided(sent.ticket);
        EXPECT_EQ(status["status"], "accepted") << script << status.dump();
    }
#endif
}

}  // namespace

namespace {

TEST(VerifiedServiceProgram, TheVerifierOptionTurnsTheBoardOnAndAStopEndsCleanly) {
    // Started without a verifier, the service has no verified routes, just as when the service is
    // built in the test's own process.
    lbtest::LocalService plain;
    ASSERT_TRUE(plain.Start()) << plain.Log();
    EXPECT_EQ(vtest::Call(plain.Port(), "GET", "/verified/v1/info").status, 404);
    EXPECT_TRUE(plain.Stop());

    lbtest::LocalService verifying;
    ASSERT_TRUE(verifying.Start({"--verifier", ROLLGUARD_BIN, "--verify-memory", "0", "--verify-workers", "2",
                                 "--verify-queue", "4", "--verify-budget", "30", "--max-replay-bytes", "100000"}))
        << verifying.Log();
    const vtest::Answer info = vtest::Call(verifying.Port(), "GET", "/verified/v1/info");
    EXPECT_EQ(info.status, 200) << info.body;
    // The value given on the command line comes back to the players, in place of the default
    // 262144.
    EXPECT_EQ(info.Json()["maxReplayBytes"], 100000);
    const vtest::Answer issued = vtest::Call(verifying.Port(), "POST", "/verified/v1/tickets");
    EXPECT_EQ(issued.status, 201) << issued.body;
    // Kept for the last part of the test, where a recorded game is given this seed to match the
    // ticket that has by then lived through two restarts.
    const std::uint64_t seed = issued.Json().value("seed", std::uint64_t{0});
    EXPECT_GE(seed, 1u);
    EXPECT_LT(seed, std::uint64_t{1} << 53);
    // The service asked the game its build: a replay of another is refused before it is queued.
    const vtest::Answer other = vtest::Call(verifying.Port(), "POST", "/verified/v1/tickets");
    const std::string otherTicket = other.Json().value("ticket", "");
    EXPECT_EQ(vtest::Call(verifying.Port(), "POST", "/verified/v1/tickets/" + otherTicket + "/start").status, 204);
    // A replay built by hand with the ticket's seed, some settings and one frame, so that what is
    // wrong with it is the build it names. It is refused with 422, before any place in the queue
    // is taken.
    rg::replay::Replay elsewhere;
    elsewhere.header.build = "rollguard 0.0.1";
    elsewhere.header.seed = other.Json().value("seed", std::uint64_t{0});
    elsewhere.header.settings = "{}";
    elsewhere.frames.resize(1);
    const vtest::Answer refused =
        vtest::Call(verifying.Port(), "POST", "/verified/v1/tickets/" + otherTicket + "/replay?name=A&time=1",
                    vtest::Encoded(elsewhere));
    EXPECT_EQ(refused.status, 422) << refused.body;
    EXPECT_NE(refused.Error().find("recorded by rollguard 0.0.1, this is rollguard "), std::string::npos)
        << refused.body;
    EXPECT_TRUE(verifying.Stop()) << verifying.Log();

    // The ticket outlives the restart.
    ASSERT_TRUE(verifying.Start({"--verifier", ROLLGUARD_BIN, "--verify-memory", "0"})) << verifying.Log();
    const std::string ticket = issued.Json().value("ticket", "");
    EXPECT_EQ(vtest::Call(verifying.Port(), "GET", "/verified/v1/tickets/" + ticket).Json()["status"], "issued");
    EXPECT_TRUE(verifying.Stop()) << verifying.Log();

    // SIGTERM while a game is being verified: the game is killed and reaped, the service exits 0.
    const fs::path slow = verifying.dir / "slow";
    // The service asks its verifier for a version at the start. The script fails that call at
    // once, since it would otherwise write its pid and sleep before any game had been sent.
    std::ofstream(slow) << "#!/bin/sh\n[ \"$1\" = --version ] && exit 1\n"
                        << WritePidThen(verifying.dir / "pid", "exec sleep 600\n");
    fs::permissions(slow, fs::perms::owner_all);
    Recorded game = vtest::Record(ROLLGUARD_BIN, "seconds 1\n", 5, verifying.dir / "game");
    ASSERT_FALSE(game.bytes.empty());
    game.replay.header.seed = seed;  // passes the checks made before the (slow) verifier plays it
    game.bytes = vtest::Encoded(game.replay);
    ASSERT_TRUE(verifying.Start({"--verifier", slow.string()})) << verifying.Log();
    EXPECT_EQ(vtest::Call(verifying.Port(), "POST", "/verified/v1/tickets/" + ticket + "/start").status, 204);
    // The claimed time of 1 ms is untrue and does not matter: the claim is compared after the game
    // has been played, and this verifier never gets that far.
    EXPECT_EQ(
        vtest::Call(verifying.Port(), "POST", "/verified/v1/tickets/" + ticket + "/replay?name=A&time=1", game.bytes)
            .status,
        202);
    ASSERT_TRUE(testwait::WaitUntil([&] { return fs::exists(verifying.dir / "pid"); })) << "the verifier never started";
    const pid_t child = std::atoi(lbtest::ReadFile(verifying.dir / "pid").c_str());
    // Text that is no number gives 0, and signalling process 0 addresses the test's own process
    // group, so the checks below would mean nothing.
    ASSERT_GT(child, 0);
    EXPECT_EQ(::kill(child, 0), 0) << "the verifier runs";
    EXPECT_TRUE(verifying.Stop()) << verifying.Log();
    EXPECT_NE(::kill(child, 0), 0) << "the verifier was killed and reaped";
}

}  // namespace

namespace {

// The verifying game sees nothing of the service's environment (a database password given to the
// service stays with it), has no network of its own where the system allows it, and dies with the
// service; the folder it leaves is removed when the service starts again.
TEST(VerifiedServiceProgram, TheVerifierChildIsIsolatedAndDiesWithTheService) {
    lbtest::LocalService service;
    const fs::path tmp = service.dir / "tmp";
    fs::create_directories(tmp);
    const fs::path child = service.dir / "child";
    const fs::path fake = service.dir / "fake";
    // The script writes its environment and its network namespace first and its pid last, by a
    // rename. Once the pid file exists the other two are complete, so the test waits for that one
    // alone.
    std::ofstream(fake) << "#!/bin/sh\n[ \"$1\" = --version ] && exit 1\nenv > " << (child / "env").string()
                        << "\nreadlink /proc/self/ns/net > " << (child / "net").string() << "\necho $$ > "
                        << (child / "pid.tmp").string() << "\nmv " << (child / "pid.tmp").string() << " "
                        << (child / "pid").string() << "\nexec sleep 600\n";
    fs::permissions(fake, fs::perms::owner_all);
    fs::create_directories(child);
    ::setenv("PGPASSWORD", "secret-of-the-service", 1);
    const char* oldTmp = std::getenv("TMPDIR");
    // Copied because the pointer from getenv may no longer be good once the variable is set. After
    // that, oldTmp only tells whether there was a value to put back.
    const std::string keptTmp = oldTmp ? oldTmp : "";
    ::setenv("TMPDIR", tmp.c_str(), 1);
    // The service inherits the test's environment at this moment, with the password and the
    // private temporary folder in it. The test's own environment is put back before the result is
    // checked, so a failed start leaves no trace for later tests.
    const bool started = service.Start({"--verifier", fake.string()});
    ::unsetenv("PGPASSWORD");
    if (oldTmp) ::setenv("TMPDIR", keptTmp.c_str(), 1);
    else ::unsetenv("TMPDIR");
    ASSERT_TRUE(started) << service.Log();

    const vtest::Answer issued = vtest::Call(service.Port(), "POST", "/verified/v1/tickets");
    ASSERT_EQ(issued.status, 201) << issued.body;
    const std::string ticket = issued.Json()["ticket"];
    Recorded game = vtest::Record(ROLLGUARD_BIN, "seconds 1\n", 5, service.dir / "game");
    game.replay.header.seed = issued.Json()["seed"];
    ASSERT_EQ(vtest::Call(service.Port(), "POST", "/verified/v1/tickets/" + ticket + "/start").status, 204);
    ASSERT_EQ(vtest::Call(service.Port(), "POST", "/verified/v1/tickets/" + ticket + "/replay?name=A&time=1",
                          vtest::Encoded(game.replay))
                  .status,
              202);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(child / "pid") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(fs::exists(child / "pid")) << service.Log();
    const pid_t pid = std::stoi(lbtest::ReadFile(child / "pid"));
    ASSERT_EQ(::kill(pid, 0), 0) << "the verifier runs";

    const std::string env = lbtest::ReadFile(child / "env");
    EXPECT_EQ(env.find("PGPASSWORD"), std::string::npos) << env;
    std::set<std::string> names;
    std::istringstream lines(env);
    // Keeps what stands before the equals sign on each line. Comparing the full set of names
    // catches any variable passed on by accident, not only the password.
    for (std::string line; std::getline(lines, line);) names.insert(line.substr(0, line.find('=')));
    names.erase("PWD");  // the shell's own
    EXPECT_EQ(names, (std::set<std::string>{"HOME", "TMPDIR", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}))
        << env;
    const std::string net = lbtest::Trim(lbtest::ReadFile(child / "net"));
    char own[64] = "";
    // readlink does not end the text with a zero byte, so the length it returns is what marks the
    // end when the two links are compared.
    const ssize_t length = ::readlink("/proc/self/ns/net", own, sizeof own - 1);
    ASSERT_GT(length, 0);
    // Where the system allows no separate network the service says so in its log, and the
    // comparison is left out. Otherwise the link names the namespace, and equal texts would mean a
    // shared network.
    if (service.Log().find("no network namespace") == std::string::npos) {
        EXPECT_NE(net, std::string(own, static_cast<size_t>(length))) << "the verifier shares the service's network";
    }
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(tmp))
        if (entry.path().filename().string().starts_with("rollguard-verify-")) folders.push_back(entry.path());
    // One game is being verified, so there is one folder. Its path is kept to look for it after
    // the restart, when the new service may have made another.
    ASSERT_EQ(folders.size(), 1u);

    // SIGKILL cannot be caught, so the service gets no chance to stop its verifier or remove the
    // folder. What follows must hold without its help.
    service.process->Signal(SIGKILL);  // No cleanup of its own.
    const auto gone = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The verifier was the service's child, so waitpid here normally finds nothing to collect and
    // fails harmlessly. If the orphan was handed to the test process, it has to be reaped here, or
    // its zombie would still answer signal 0.
    while (::kill(pid, 0) == 0 && std::chrono::steady_clock::now() < gone) {
        ::waitpid(pid, nullptr, WNOHANG);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_NE(::kill(pid, 0), 0) << "the verifier outlived the service";

    ::setenv("TMPDIR", tmp.c_str(), 1);
    // Started with the same temporary folder as before, since that is where the new service has to
    // find what the killed one left.
    const bool again = service.Start({"--verifier", fake.string()});
    if (oldTmp) ::setenv("TMPDIR", keptTmp.c_str(), 1);
    else ::unsetenv("TMPDIR");
    ASSERT_TRUE(again) << service.Log();
    // (The submission is verified again meanwhile, in a folder of the new service's.)
    EXPECT_FALSE(fs::exists(folders[0])) << "the folder left by the killed service is removed at the start";
    EXPECT_TRUE(service.Stop()) << service.Log();
}

}  // namespace

namespace {

// The service asks the game its build when it starts and refuses replays of any other before they
// are queued: what the game says must be what its recorder writes into every replay.
TEST(VerifiedServiceProgram, TheGamesBuildIsTheOneItsReplaysCarry) {
    // Asks the real program through the verifier, with no service running. The other side of the
    // comparison is the recorder's code linked into this test, so the two must come from the same
    // build.
    lbserver::Verifier verifier(vtest::VerifyWith(ROLLGUARD_BIN).verifier);
    EXPECT_EQ(verifier.BuildIdentity(), GameRecorder::BuildIdentity());
    EXPECT_TRUE(GameRecorder::BuildIdentity().starts_with("rollguard ")) << GameRecorder::BuildIdentity();
}

// However long a frame in play, the game clock counts no more of it than the physics steps (a third
// of a second): six frames of a minute show two seconds, as six frames of a third of a second do.
TEST(VerifiedClock, AFrameCountsNoMoreGameTimeThanThePhysicsSteps) {
    const fs::path folder = lbtest::MakeTempDir("rollguard-verified-clock");
    std::ofstream(folder / "settings.toml") << "[leaderboard]\nbase_url = \"http://127.0.0.1:9/lb/\"\n";
    std::ofstream(folder / "prefs.json") << R"({"NoEsLaPrimeraPartida":1})";
    // Plays one ordinary frame and then six of the given length, and returns the milliseconds on
    // the game clock. The script file is rewritten for each call and closed before the game reads
    // it.
    const auto clockAfter = [&](const std::string& dt) {
        std::ofstream(folder / "script") << "frames 1\nball 0 0 0 0\ndt " << dt << "\nframes 6\ndump\n";
        const nlohmann::json dump = nlohmann::json::parse(
            LastLine(RunCommand(std::string(ROLLGUARD_BIN) + " --headless --quiet --mode joc --seed 3 --settings " +
                                (folder / "settings.toml").string() + " --prefs " + (folder / "prefs.json").string() +
                                " --script " + (folder / "script").string())
                         .out),
            nullptr, false);
        // Output that is no dump gives -1. Two failures would equal each other, which is why the
        // first result is also compared with a fixed number.
        return dump.is_object() ? dump.value("tempsJocMs", -1) : -1;
    };
    const int third = clockAfter("0.3333333");
    // The first frame, 1/60 s, counts 17 ms, and each of the six counts 333: 17 + 1998 = 2015.
    // With frames of a minute the clock must show the same 2015, not six minutes.
    EXPECT_EQ(third, 17 + 6 * 333);
    EXPECT_EQ(clockAfter("60"), third);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

}  // namespace
