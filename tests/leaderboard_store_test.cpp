// The service's pieces driven directly: what only the SQLite board's file does (its checks, its
// backups), health while writes fail, the repeat and add limits on an injected clock, and the masking
// of codes in logged targets. What every store does is in leaderboard_store_contract_test.

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <span>
#include <string>
#include <vector>

#include "Board.h"
#include "BoardStore.h"
#include "LeaderboardServiceFixture.h"
#include "Service.h"
#include "ServiceLog.h"
#include "SqliteStore.h"
#include "TrustedProxies.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using lbserver::Entry;

// Gives each test its own fresh directory, with the board at dir/board.db. Stores opened in a test
// body are destroyed when that body ends, before TearDown deletes the files under them.
class BoardFile : public ::testing::Test {
protected:
    void SetUp() override { dir = lbtest::MakeTempDir("rollguard-store"); }
    void TearDown() override {
        // Taking the error code keeps remove_all from throwing out of TearDown when something
        // cannot be deleted.
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    // Replaces whatever the file held. The stream is a temporary, so it is flushed and closed at
    // the end of the statement and the next line can already open the file.
    static void Write(const fs::path& file, const std::string& bytes) {
        std::ofstream(file, std::ios::binary) << bytes;
    }

    static void Add(lbserver::BoardStore& store, std::vector<Entry> entries, int maxStored = 0) {
        store.Add(entries, maxStored);
    }

    // Keeps the order Top returns, so comparing with a list checks the ranking too: Ann with 10
    // and Bo with 20 must come back as Bo, Ann.
    static std::vector<std::string> Names(lbserver::BoardStore& store) {
        std::vector<std::string> names;
        for (const Entry& e : store.Top(1000)) names.push_back(e.name);
        return names;
    }

    fs::path dir;
    fs::path db() const { return dir / "board.db"; }
};

TEST_F(BoardFile, ANewBoardIsMadeAsideAndRenamedIntoPlace) {
    // A leftover under the temporary name must not stop a new board from being made, nor end up as
    // part of it.
    Write(db().string() + ".creating", "left by a crash");
    {
        // The inner scope closes this store before the checks, so the second one has to read Ann
        // from the file.
        lbserver::SqliteStore store(db().string());
        Add(store, {{"Ann", 10, 1}});
    }
    EXPECT_FALSE(fs::exists(db().string() + ".creating"));
    lbserver::SqliteStore again(db().string());
    EXPECT_EQ(Names(again), std::vector<std::string>{"Ann"});
}

TEST_F(BoardFile, AFileThatIsNotAWholeBoardIsRefusedAndLeftAlone) {
    // The literal stops at its terminating zero, so that byte is added by hand to complete
    // SQLite's 16-byte signature. The third case therefore starts like a real database and goes
    // wrong only after it, unlike the text case.
    const std::string sqliteHeader = std::string("SQLite format 3") + '\0';
    const struct {
        const char* label;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"empty", "", "empty"},
        {"text", "name,score\nAnn,5\n", "not a database"},
        {"cut header", sqliteHeader + std::string(100, '\x7f'), "refusing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Write(db(), c.bytes);
        try {
            lbserver::SqliteStore store(db().string());
            ADD_FAILURE() << "opened";
        } catch (const std::runtime_error& e) {
            // The message must give the reason and, in the next check, the path, so that whoever
            // reads it knows which file was refused.
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(db().string()), std::string::npos) << e.what();
        }
        // Refusal must not change a byte: the file may be something the user still needs, and an
        // empty one must not be quietly turned into a new board.
        EXPECT_EQ(lbtest::ReadFile(db()), c.bytes);
    }
}

TEST_F(BoardFile, ASqliteFileOfSomethingElseIsRefused) {
    // Builds a valid database with a foreign table, so the refusal has to come from what the
    // database holds and not from a broken format.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(db().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(other, "CREATE TABLE notes(text TEXT); INSERT INTO notes VALUES('x')", nullptr, nullptr, nullptr),
        SQLITE_OK);
    // Closed before the bytes are read, so that the snapshot is of a finished file with no
    // connection left on it.
    sqlite3_close(other);
    const std::string before = lbtest::ReadFile(db());
    EXPECT_THROW(lbserver::SqliteStore store(db().string()), std::runtime_error);
    EXPECT_EQ(lbtest::ReadFile(db()), before);
}

TEST_F(BoardFile, BackupIsAPrivateCopyOfTheBoard) {
    lbserver::SqliteStore store(db().string());
    Add(store, {{"Ann", 10, 1}, {"Bo", 20, 1}});
    const fs::path copy = dir / "copy.db";
    // The target already exists with other content and is made readable by everyone. The backup
    // has to replace both, as the copy also holds the write code; keeping the old mode would
    // expose it.
    Write(copy, "older");
    ::chmod(copy.c_str(), 0644);
    store.Backup(copy.string());
    EXPECT_EQ(fs::status(copy).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    lbserver::SqliteStore restored(copy.string());
    EXPECT_EQ(Names(restored), (std::vector<std::string>{"Bo", "Ann"}));
    // A restored board must answer to the same codes, so the backup carries these along with the
    // entries.
    EXPECT_EQ(restored.GetCodes().writeCode, store.GetCodes().writeCode);
}

TEST_F(BoardFile, BackupOntoAFileOfTheLiveBoardIsRefused) {
    lbserver::SqliteStore store(db().string());
    Add(store, {{"Ann", 10, 1}});
    fs::create_directory(dir / "sub");
    fs::create_symlink(db(), dir / "link.db");
    fs::create_hard_link(db(), dir / "hard.db");
    // Joining paths does not normalise them, so the dots stay in the string. The folder "sub" has
    // to exist for the system to resolve them back to the board.
    const std::string viaDots = (dir / "sub" / ".." / "board.db").string();
    // The first four targets can be recognised by name. The last three spell the same file
    // differently, and the hard link is a separate directory entry with nothing in its path that
    // leads to the board, so comparing strings would not be enough.
    const struct {
        const char* name;
        std::string target;
    } cases[] = {
        {"the database", db().string()},
        {"its write-ahead log", db().string() + "-wal"},
        {"its shared memory", db().string() + "-shm"},
        {"its lock file", db().string() + ".lock"},
        {"the database by another path", viaDots},
        {"a symbolic link to it", (dir / "link.db").string()},
        {"a hard link to it", (dir / "hard.db").string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            store.Backup(c.target);
            ADD_FAILURE() << "backup onto " << c.target << " was written";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("live board"), std::string::npos) << e.what();
        }
    }
    // The board is whole and still takes adds.
    Add(store, {{"Bo", 20, 2}});
    EXPECT_EQ(Names(store), (std::vector<std::string>{"Bo", "Ann"}));
    // Opened while the first store is still open, so the names come through a second connection
    // and not from anything the first one keeps in memory.
    lbserver::SqliteStore reopened(db().string());
    EXPECT_EQ(Names(reopened), (std::vector<std::string>{"Bo", "Ann"}));
}

// What opening `db` as a board says ("opened" when it opens), asked by a process of an unprivileged
// user when this one is root, as root may write any file whatever its mode.
std::string OpeningVerdict(const fs::path& db) {
    // Carries the verdict from the child, whose memory is separate after the fork.
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        std::string verdict = "opened";
        // The group goes first: once the user ID is no longer root's, the process may not change
        // its group. If either call fails, the board is not opened at all, since a verdict reached
        // as root would prove nothing about file modes.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) verdict = "cannot drop root";
        try {
            // The store is the whole body of the if, so it is opened and closed again at once.
            if (verdict == "opened") lbserver::SqliteStore store(db.string());
        } catch (const std::exception& e) {
            verdict = e.what();
        }
        [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], verdict.data(), verdict.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string verdict;
    char buffer[512];
    // Reads until the end of the pipe, which comes only when no process holds the write end. That
    // is why the parent closes its own copy before this loop; otherwise it would wait for ever.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        verdict.append(buffer, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    ::waitpid(child, nullptr, 0);
    return verdict;
}

TEST_F(BoardFile, ABoardItMayNotWriteIsToldFromADamagedOne) {
    ::chmod(dir.c_str(), 0755);
    // Three boards, each with one obstacle: a file of mode 0444, a writable file in a folder of
    // mode 0555, and a file with wrong content where both file and folder can be written. Each is
    // created as a good board first and spoiled afterwards.
    for (const char* folder : {"file", "folder", "damaged"}) {
        fs::create_directory(dir / folder);
        { lbserver::SqliteStore made((dir / folder / "board.db").string()); }
        ::chmod((dir / folder / "board.db").c_str(), 0666);
    }
    ::chmod((dir / "file" / "board.db").c_str(), 0444);
    ::chmod((dir / "folder").c_str(), 0555);
    ::chmod((dir / "damaged").c_str(), 0777);
    // Overwriting keeps the file's mode of 0666, so the child can open it for writing and only the
    // content is left to complain about.
    Write(dir / "damaged" / "board.db", std::string(8192, '\x5a'));

    const std::string readOnlyFile = OpeningVerdict(dir / "file" / "board.db");
    EXPECT_NE(readOnlyFile.find("for writing: Permission denied"), std::string::npos) << readOnlyFile;
    EXPECT_NE(readOnlyFile.find("not damaged"), std::string::npos) << readOnlyFile;
    const std::string readOnlyFolder = OpeningVerdict(dir / "folder" / "board.db");
    // Here the board file itself is writable, but SQLite's write-ahead logging needs companion
    // files beside it, and the folder does not let them be created.
    EXPECT_NE(readOnlyFolder.find("-wal and -shm files: Permission denied"), std::string::npos) << readOnlyFolder;
    EXPECT_NE(readOnlyFolder.find("not damaged"), std::string::npos) << readOnlyFolder;
    const std::string damaged = OpeningVerdict(dir / "damaged" / "board.db");
    EXPECT_NE(damaged.find("is damaged or not a database"), std::string::npos) << damaged;
    // The reverse check: damage must not be reported as a matter of permissions, which would send
    // the reader to the wrong remedy.
    EXPECT_EQ(damaged.find("Permission"), std::string::npos) << damaged;
    ::chmod((dir / "folder").c_str(), 0755);  // So the fixture can remove it.
}

TEST_F(BoardFile, AFailedSystemCallSaysWhy) {
    lbserver::SqliteStore store(db().string());
    try {
        store.Backup((dir / "no-such-folder" / "copy.db").string());
        ADD_FAILURE() << "a backup into a missing folder was written";
    } catch (const std::runtime_error& e) {
        // The name in the message ends in .partial because the backup is first written beside its
        // target under that name, and creating that file is the step that fails here.
        EXPECT_NE(std::string(e.what()).find("copy.db.partial: No such file or directory"), std::string::npos)
            << e.what();
    }
}

TEST(ServiceLog, EveryLineHasItsTimeAndLevelAndThePriorityForTheJournal) {
    const std::time_t wall = 1798761600;  // 2027-01-01T00:00:00Z
    // The time is printed in UTC and the line ends with its newline. Only lines for the journal
    // start with a syslog priority in angle brackets, 3 for an error and 6 for information.
    const struct {
        lbserver::LogLevel level;
        bool journal;
        const char* line;
    } cases[] = {
        {lbserver::LogLevel::Info, false, "2027-01-01T00:00:00Z info text\n"},
        {lbserver::LogLevel::Warning, false, "2027-01-01T00:00:00Z warning text\n"},
        {lbserver::LogLevel::Error, true, "<3>2027-01-01T00:00:00Z error text\n"},
        {lbserver::LogLevel::Info, true, "<6>2027-01-01T00:00:00Z info text\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(lbserver::FormatLogLine(c.level, "text", wall, c.journal), c.line);
}

TEST(ServiceLog, AFastRepeatingMessageIsLoggedOnceASecondWithItsCount) {
    lbserver::SteadyTime now{std::chrono::hours(1)};
    std::vector<std::string> lines;
    // The clock lambda captures now by reference, so each change to it below is what the log sees
    // at its next report.
    lbserver::ThrottledLog log(
        1s, [&] { return now; }, [&](lbserver::LogLevel, std::string_view line) { lines.emplace_back(line); });
    // Reports at 0, 100, 200, 300 and 400 ms: the first is logged and four are held back. The loop
    // leaves the clock at 500 ms.
    for (int i = 0; i < 5; ++i) {
        log.Report(lbserver::LogLevel::Error, "disk full");
        now += 100ms;
    }
    EXPECT_EQ(lines, std::vector<std::string>{"disk full"});
    now += 500ms;  // A second after the first.
    log.Report(lbserver::LogLevel::Error, "disk full");
    now += 3s;
    log.Report(lbserver::LogLevel::Error, "disk full");
    // The report at 1000 ms is logged with the four held back before it, not counting itself. That
    // resets the count, so the one at 4000 ms is logged plain.
    EXPECT_EQ(lines, (std::vector<std::string>{"disk full", "disk full (and 4 more like it since the last one logged)",
                                               "disk full"}));
}

// A board whose adds fail while `failing` is set, as on a full disk.
class FailingWrites final : public lbserver::BoardStore {
public:
    explicit FailingWrites(const std::string& path) : inner(path) {}
    lbserver::Codes GetCodes() override { return inner.GetCodes(); }
    void SetCodes(const lbserver::Codes& codes) override { inner.SetCodes(codes); }
    std::uint64_t Add(std::span<const Entry> entries, int maxStoredRows) override {
        // Thrown before the inner store is reached, so a failed add leaves the board as it was.
        // The other calls are passed on and keep working, which makes writing the only thing that
        // fails.
        if (failing) throw std::runtime_error("database or disk is full");
        return inner.Add(entries, maxStoredRows);
    }
    std::vector<Entry> Top(int maxRows) override { return inner.Top(maxRows); }
    bool Remove(const std::string& name) override { return inner.Remove(name); }
    std::int64_t RowCount() override { return inner.RowCount(); }
    std::uint64_t ChangeStamp() override { return inner.ChangeStamp(); }
    void Backup(const std::string& file) override { inner.Backup(file); }

    // Atomic, so that a test may switch it while another thread is adding.
    std::atomic<bool> failing = false;

private:
    lbserver::SqliteStore inner;
};

TEST_F(BoardFile, HealthIsBadWhileTheStoreCannotTakeWrites) {
    FailingWrites store(db().string());
    lbserver::Board board(store, 100);
    const auto limits = lbserver::MakeMemoryLimits({});
    lbserver::Service service(store, board, *limits);
    // The service answers through a callback, so the helper waits on a future, whichever thread
    // the answer comes from.
    const auto health = [&] {
        lbserver::HttpRequest request;
        request.method = "GET";
        request.target = "/healthz";
        std::promise<int> status;
        service.Handle(request, [&](lbserver::HttpResponse response) { status.set_value(response.status); });
        return status.get_future().get();
    };
    EXPECT_EQ(health(), 200);
    store.failing = true;
    // The store's exception does not escape from the board: a failed add returns null, and health
    // turns bad from then on.
    EXPECT_EQ(board.Add("Ann", 5), nullptr);
    EXPECT_EQ(health(), 503);
    store.failing = false;
    // Health is asked again only after an add has succeeded, so this test does not settle whether
    // clearing the flag alone would be enough.
    EXPECT_NE(board.Add("Ann", 5), nullptr);
    EXPECT_EQ(health(), 200);
}

// A clock the test moves by hand.
struct FakeClock {
    lbserver::SteadyTime now{std::chrono::hours(1)};
};

TEST(RequestLimits, RepeatedAddsOnlyWithinTheWindowAndPerClient) {
    FakeClock clock;
    const auto limits = lbserver::MakeMemoryLimits({});
    // Only a client's latest target counts. Client a sends /x at 1999 ms, /y at 2009 and /x at
    // 2019: the last is no repeat, though the same target came 20 ms before, because /y came
    // between. At 2029 /x follows /x and is one. Client b has its own memory, so its first /x is
    // new even right after a's.
    const struct {
        std::chrono::milliseconds advance;
        const char* client;
        const char* target;
        bool repeat;
    } steps[] = {
        {0ms, "a", "/x", false},    {999ms, "a", "/x", true},   {0ms, "b", "/x", false},
        {1000ms, "a", "/x", false}, {10ms, "a", "/y", false},   {10ms, "a", "/x", false},
        {10ms, "a", "/x", true},    {5000ms, "b", "/x", false}, {1ms, "b", "/x", true},
    };
    for (const auto& step : steps) {
        clock.now += step.advance;
        EXPECT_EQ(limits->IsRepeatedAdd(step.client, step.target, clock.now), step.repeat)
            << step.client << " " << step.target << " after " << step.advance.count() << " ms";
    }
}

TEST(RequestLimits, TokenBucketRefillsAtItsRate) {
    FakeClock clock;
    // Two tokens a second with a burst of three. After the burst is spent, 499 ms bring 0.998 of a
    // token, which is refused; at 501 ms there are 1.002, enough for one add but not two. The
    // refused try in between must not cost the fraction already gained.
    const auto limits = lbserver::MakeMemoryLimits({1000ms, 2.0, 3.0});
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(limits->TakeAddToken("a", clock.now)) << i;
    EXPECT_FALSE(limits->TakeAddToken("a", clock.now));
    EXPECT_TRUE(limits->TakeAddToken("b", clock.now));  // Every address has its own bucket.
    clock.now += 499ms;
    EXPECT_FALSE(limits->TakeAddToken("a", clock.now));
    clock.now += 2ms;
    EXPECT_TRUE(limits->TakeAddToken("a", clock.now));
    EXPECT_FALSE(limits->TakeAddToken("a", clock.now));
    clock.now += 1h;  // Refill stops at the burst.
    // An hour at this rate would bring 7200 tokens, yet only three may be taken.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(limits->TakeAddToken("a", clock.now)) << i;
    EXPECT_FALSE(limits->TakeAddToken("a", clock.now));

    // Default options set no add limit: a thousand adds pass with the clock standing still.
    const auto unlimited = lbserver::MakeMemoryLimits({});
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(unlimited->TakeAddToken("a", clock.now));
}

TEST(RedactTarget, NoCodeSurvivesWhereverItStands) {
    const lbserver::Codes codes{"0123456789abcdef01234567", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqr"};
    const std::string& r = codes.readCode;
    const std::string& w = codes.writeCode;
    // The write code cut in pieces shorter than any code-like run, and interleaved with escapes.
    const std::string split = w.substr(0, 11) + "/" + w.substr(11, 11) + "/" + w.substr(22, 11) + "/" + w.substr(33);
    // Each character is followed by an escaped space, so the code shows up only once the escapes
    // are decoded and the spaces disregarded.
    std::string spaced;
    for (char c : w) spaced += std::string(1, c) + "%20";
    // Under /lb, a known route keeps its shape with placeholders, and anything else is cut to
    // <other>, since pieces of a code could stand anywhere in it. On other paths the text is kept
    // and only code-like runs are replaced: <read> or <write> for an exact match, <code> for a
    // near one, such as the read code one character short. Escapes are decoded first: %41 is A,
    // which completes the write code.
    const struct {
        std::string target;
        std::string shown;
    } cases[] = {
        {"/lb/" + r + "/pipe", "/lb/<code>/pipe"},
        {"/lb/" + w + "/add-pipe/Ann/5", "/lb/<code>/add-pipe/<name>/<score>"},
        {"/lb/x/add-pipe/" + w + "/5", "/lb/<code>/add-pipe/<name>/<score>"},
        {"/lb//" + w + "/add-pipe/Ann/5", "/lb/<other>"},
        {"/lb/../lb/" + w + "/add-pipe/Ann/5", "/lb/<other>"},
        {"/lb/" + split + "/pipe", "/lb/<other>"},
        {"/lb/" + spaced + "/pipe", "/lb/<code>/pipe"},
        {"/lb/" + r + "/pipe?" + w, "/lb/<code>/pipe?<query>"},
        {"/lb/" + std::string(5000, 'A') + w, "/lb/<other>"},
        {"http://example.test/lb/" + r + "/pipe", "/lb/<code>/pipe"},
        {"/x/lb/" + split, "/lb/<other>"},
        {"/%6cb/" + split + "/pipe", "/lb/<other>"},
        {"/lb%2F" + split, "/lb/<other>"},
        {"/lb/pipe?code=" + r, "/lb/<other>?<query>"},
        {"/x/y/" + w, "/x/y/<write>"},
        {"/top?name=" + r, "/top?name=<read>"},
        {"/x/%" + std::string("41") + w.substr(1) + "/pipe", "/x/<write>/pipe"},
        {"/x/" + r + "x", "/x/<code>"},
        {"/x/" + r.substr(0, 23), "/x/<code>"},
        {"/x/zz" + w + "zz", "/x/<code>"},
        {"/healthz", "/healthz"},
        {"/", "/"},
        {"", ""},
    };
    for (const auto& c : cases) {
        const std::string shown = lbserver::RedactTarget(c.target, codes);
        // The failure message is cut to 300 characters because one target is over 5000 long.
        EXPECT_EQ(shown, c.shown) << c.target.substr(0, 300);
        for (const std::string& code : {r, w}) {
            // Slides an eight-character window over both codes, so that a surviving fragment fails
            // the test as well as a whole code.
            for (size_t at = 0; at + 8 <= code.size(); ++at)
                EXPECT_EQ(shown.find(code.substr(at, 8)), std::string::npos);
        }
    }
}

TEST(TrustedProxies, TheClientIsTheLastHopNoProxyVouchesFor) {
    lbserver::TrustedProxies proxies;
    ASSERT_TRUE(proxies.Add("10.0.0.0/8"));
    ASSERT_TRUE(proxies.Add("192.168.1.7"));
    ASSERT_TRUE(proxies.Add("fd00::/8"));
    const struct {
        const char* peer;
        const char* forwarded;
        const char* client;
    } cases[] = {
        {"10.1.2.3", "203.0.113.9", "203.0.113.9"},           {"10.1.2.3", "", "10.1.2.3"},
        {"10.1.2.3", "1.1.1.1, 203.0.113.9", "203.0.113.9"},  // The left one is the client's own claim.
        {"10.1.2.3", "203.0.113.9, 10.9.9.9", "203.0.113.9"}, {"10.1.2.3", "10.9.9.9", "10.9.9.9"},
        {"10.1.2.3", "nonsense, 10.9.9.9", "10.9.9.9"},       {"192.168.1.7", "2001:db8::1", "2001:db8::1"},
        {"192.168.1.8", "203.0.113.9", "192.168.1.8"},        {"11.0.0.1", "203.0.113.9", "11.0.0.1"},
        {"fd12::1", " 203.0.113.9 ", "203.0.113.9"},          {"fe80::1", "203.0.113.9", "fe80::1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(proxies.ClientOf(c.peer, c.forwarded), c.client) << c.peer << " | " << c.forwarded;

    lbserver::TrustedProxies none;
    EXPECT_EQ(none.ClientOf("10.1.2.3", "203.0.113.9"), "10.1.2.3");
    // Prefixes may not exceed 32 bits for IPv4 or 128 for IPv6, and must be a single number. Host
    // names are refused too.
    for (const char* bad : {"", "10.0.0.0/33", "10.0.0.0/", "10.0.0.0/x", "::/129", "host.example", "10.0.0.0/8/8"}) {
        EXPECT_FALSE(proxies.Add(bad)) << bad;
    }
}

TEST_F(BoardFile, TheServicesRepeatWindowRunsOnItsInjectedClock) {
    lbserver::SqliteStore store(db().string());
    lbserver::Board board(store, 100);
    const auto limits = lbserver::MakeMemoryLimits({});
    FakeClock clock;
    lbserver::Service service(store, board, *limits, {}, [&clock] { return clock.now; });
    // Sends the same add each time and tells whether the service called it a repeat, judged by the
    // text in the body. The body may be absent, so it is tested before it is searched.
    const auto add = [&] {
        lbserver::HttpRequest request;
        request.method = "GET";
        request.target = "/lb/" + store.GetCodes().writeCode + "/add-pipe/Ann/5";
        request.peer = "127.0.0.1";
        std::promise<lbserver::HttpResponse> answer;
        service.Handle(request, [&answer](lbserver::HttpResponse response) { answer.set_value(std::move(response)); });
        const lbserver::HttpResponse response = answer.get_future().get();
        return response.body && response.body->find(lbserver::kSameRequestText) != std::string::npos;
    };
    EXPECT_FALSE(add());
    clock.now += 999ms;
    EXPECT_TRUE(add());
    // Now at 1999 ms, a full second after the previous request, which is already outside the
    // window.
    clock.now += 1000ms;
    EXPECT_FALSE(add());
    clock.now += 10h;  // The wall clock never moved: only the injected one decides.
    EXPECT_FALSE(add());
    // No time has passed since the add just before, so this one is a repeat again.
    EXPECT_TRUE(add());
}

}  // namespace
