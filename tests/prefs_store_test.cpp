/*
 * Runs a JSON preference store against real files in a temporary directory that each test gets for
 * itself. A test prepares the path, opens a store on it and then checks the values, the logged
 * messages and the files left behind. What reached the disk is judged through another store or a
 * raw read of the file, because the store under test could answer from memory. Loading, setting
 * damaged files aside and removing leftovers happen while the store is constructed, so files,
 * locks and log capture have to be in place before that. The last test kills a writing child
 * process again and again and checks what a new store then finds.
 */
#include "platform/prefs/PrefsStore.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "LogCapture.h"
#include "platform/Facades.h"

namespace fs = std::filesystem;

namespace {

class PrefsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so it needs a writable buffer, and afterwards the
        // string holds the real directory name.
        std::string pattern = (fs::temp_directory_path() / "rg-prefs-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        file = dir / "prefs.json";
    }
    void TearDown() override { fs::remove_all(dir); }

    // Replaces any earlier content. The stream closes on return, so a store opened next reads all
    // of the bytes.
    void WriteFile(const std::string& content) {
        std::ofstream out(file, std::ios::binary);
        out << content;
    }
    // A file that can't be opened reads as an empty string, so comparing with non-empty text also
    // proves that the file exists.
    std::string ReadFile(const fs::path& path) const {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Directory order is unspecified, so a caller expecting several files has to sort what it
    // reads from them.
    std::vector<fs::path> DamagedFiles() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().filename().string().starts_with("prefs.json.damaged-")) found.push_back(entry.path());
        return found;
    }

    fs::path dir;
    fs::path file;
};

TEST_F(PrefsStoreTest, ValuesSurviveReopeningAndEveryChangeIsOnDiskAtOnce) {
    {
        // The block ends this store's life before the reopening below, whose values can then come
        // only from the file.
        rg::PrefsStore prefs(file);
        EXPECT_FALSE(prefs.HasKey("Mute"));
        prefs.SetInt("Mute", 1);
        // Seen by a second reader before the writer goes away: nothing waits for a flush.
        EXPECT_EQ(rg::PrefsStore(file).GetInt("Mute"), 1);
        prefs.SetString("NomUsuari", "Núria 🎲");
        prefs.SetInt("Vibracio", 0);
        prefs.SetInt("Mute", 0);
        prefs.SetInt("Temp", 5);
        prefs.DeleteKey("Temp");
    }
    rg::PrefsStore reopened(file);
    // The default of 7 differs from the stored 0, so a lost key would show up as 7.
    EXPECT_EQ(reopened.GetInt("Mute", 7), 0);
    EXPECT_EQ(reopened.GetInt("Vibracio", 7), 0);
    EXPECT_EQ(reopened.GetString("NomUsuari"), "Núria 🎲");
    EXPECT_FALSE(reopened.HasKey("Temp"));
    EXPECT_EQ(reopened.Dump(), nlohmann::json::parse(ReadFile(file)));
    // No temporary file is left behind by successful writes.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(PrefsStoreTest, MissingKeysAndMismatchedTypesReadAsTheDefault) {
    // 99999999999 and its negative lie outside a 32-bit int, one on each side. They have to read
    // as the default, not as a truncated number.
    WriteFile(R"({"text": "hola", "int": 3, "big": 99999999999, "negbig": -99999999999, "neg": -4})");
    LogCapture log;
    rg::PrefsStore prefs(file);
    // Integers too large for GetInt are not damage: the file loads without a message.
    EXPECT_TRUE(log.messages.empty());

    struct Case {
        const char* key;
        int intValue;
        const char* stringValue;
    };
    // Each key is read through both getters, and 7 or "def" marks a read that falls back. For
    // "int", GetInt gives the stored 3 while GetString gives "def".
    const Case cases[] = {
        {"absent", 7, "def"}, {"text", 7, "hola"},  {"int", 3, "def"},
        {"big", 7, "def"},    {"negbig", 7, "def"}, {"neg", -4, "def"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(prefs.GetInt(c.key, 7), c.intValue);
        EXPECT_EQ(prefs.GetString(c.key, "def"), c.stringValue);
    }
    // Presence doesn't depend on whether a getter can return the value.
    EXPECT_TRUE(prefs.HasKey("big"));
    EXPECT_FALSE(prefs.HasKey("absent"));
    EXPECT_EQ(prefs.GetInt("absent"), 0);
    EXPECT_EQ(prefs.GetString("absent"), "");

    // A write of the other type replaces the value; the other keys stay as they were.
    prefs.SetInt("text", 1);
    rg::PrefsStore reopened(file);
    EXPECT_EQ(reopened.GetInt("text"), 1);
    EXPECT_EQ(reopened.GetString("text", "def"), "def");
    // The number no getter can return still survives the rewrite of the file with all its digits.
    EXPECT_EQ(reopened.Dump()["big"], 99999999999);
}

TEST_F(PrefsStoreTest, DamagedFileIsSetAsideWithAWarningAndDefaultsApply) {
    // Rows fail as JSON, as UTF-8, by not being an object, or by one value of a refused type. Many
    // hold a good "Mute" too, which shows that one bad value rejects the whole file. The explicit
    // length of 3 is needed because the leading zero byte would otherwise end the string. The
    // nestings 100000 deep have to end in the same warning, not in an exhausted stack.
    const std::string contents[] = {
        "",
        "{",
        "{\"Mute\": 1",
        "[1, 2]",
        "42",
        "null",
        "\"Mute\"",
        std::string("\x00\xff\xfe", 3),
        "{\"Mute\": 1} trailing",
        "{\"NomUsuari\": \"\xff\xfe\"}",
        // Anything but integers and strings under the one object.
        "{\"Mute\": 1, \"float\": 2.5}",
        "{\"Mute\": 1, \"bool\": true}",
        "{\"Mute\": 1, \"null\": null}",
        "{\"Mute\": 1, \"list\": [1]}",
        "{\"Mute\": 1, \"list\": []}",
        "{\"Mute\": 1, \"nested\": {}}",
        "{\"Mute\": 1, \"nested\": {\"Mute\": 2}}",
        "{\"Mute\": 1, \"deep\": " + std::string(100000, '[') + std::string(100000, ']') + "}",
        std::string(100000, '[') + std::string(100000, ']'),
        "{\"Mute\": 1, \"deep\": " + std::string(100000, '['),
    };
    for (const std::string& content : contents) {
        SCOPED_TRACE("content: " + content.substr(0, 60));
        // Files set aside for the previous row go first, so the count of one below belongs to this
        // row.
        for (const fs::path& old : DamagedFiles()) fs::remove(old);
        WriteFile(content);
        LogCapture log;
        rg::PrefsStore prefs(file);
        EXPECT_FALSE(prefs.HasKey("Mute"));
        EXPECT_EQ(prefs.Dump(), nlohmann::json::object());
        ASSERT_EQ(log.messages.size(), 1u);
        EXPECT_NE(log.messages[0].find("prefs.json"), std::string::npos) << log.messages[0];

        const std::vector<fs::path> aside = DamagedFiles();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadFile(aside[0]), content);
        EXPECT_FALSE(fs::exists(file));

        // Setting the file aside leaves the store backed by its path: the next write creates a new
        // file that another store can load.
        prefs.SetInt("Mute", 1);
        EXPECT_EQ(rg::PrefsStore(file).GetInt("Mute"), 1);
    }
}

// Every write goes through a temporary file; one left by a write that never finished is removed at
// the next start, while files of other names, and a temporary a live writer still holds, stay.
TEST_F(PrefsStoreTest, TemporaryFilesOfInterruptedWritesAreRemovedAtTheNextStart) {
    WriteFile(R"({"Mute": 1})");
    // A leftover is the store's own file name, ".tmp-" and exactly six characters. The names below
    // miss that by length (eight or three), by base name or by kind.
    const std::vector<std::string> leftovers = {"prefs.json.tmp-a1B2c3", "prefs.json.tmp-XXXXXX"};
    const std::vector<std::string> others = {"prefs.json.tmp-toolong1", "prefs.json.tmp-abc", "other.json.tmp-a1B2c3",
                                             "prefs.json.damaged-20260101-000000"};
    // The text is cut short and holds 0, unlike the 1 in the real file, so taking a leftover for
    // the preferences would be noticed.
    for (const auto& name : leftovers) std::ofstream(dir / name) << "{\"Mute\": 0";
    for (const auto& name : others) std::ofstream(dir / name) << "keep";
    const fs::path held = dir / "prefs.json.tmp-heLd00";
    std::ofstream(held) << "{";
    // A flock belongs to the open file description, so this lock conflicts with a separate open
    // even within one process. That lets the test stand in for another live writer.
    const int heldFd = ::open(held.c_str(), O_RDONLY);
    ASSERT_GE(heldFd, 0);
    ASSERT_EQ(::flock(heldFd, LOCK_EX), 0);

    LogCapture log;
    rg::PrefsStore prefs(file);
    ::close(heldFd);
    EXPECT_TRUE(log.messages.empty());
    EXPECT_EQ(prefs.GetInt("Mute"), 1);
    for (const auto& name : leftovers) EXPECT_FALSE(fs::exists(dir / name)) << name;
    for (const auto& name : others) EXPECT_EQ(ReadFile(dir / name), "keep") << name;
    EXPECT_TRUE(fs::exists(held));
}

// A FIFO, a directory or a device at the path: never waited on, never replaced, nothing stored.
TEST_F(PrefsStoreTest, APathThatIsNoRegularFileIsLeftAloneWithAWarning) {
    const struct {
        const char* kind;
        std::function<void(const fs::path&)> make;
        fs::file_type type;
    } cases[] = {
        {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, fs::file_type::fifo},
        {"directory", [](const fs::path& p) { fs::create_directory(p); }, fs::file_type::directory},
        {"link to a device", [](const fs::path& p) { fs::create_symlink("/dev/null", p); }, fs::file_type::character},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // For the link this removes the link itself, not the device it points to.
        fs::remove_all(file);
        c.make(file);
        LogCapture log;
        rg::PrefsStore prefs(file);
        ASSERT_EQ(log.messages.size(), 1u);
        EXPECT_NE(log.messages[0].find("not a regular file"), std::string::npos) << log.messages[0];
        EXPECT_TRUE(prefs.MemoryOnly());
        prefs.SetInt("Mute", 1);
        EXPECT_EQ(prefs.GetInt("Mute"), 1);
        // status follows links, so the third case expects a character device. A link replaced by a
        // regular file would show as regular.
        EXPECT_EQ(fs::status(file).type(), c.type);
        EXPECT_TRUE(DamagedFiles().empty());
    }
    EXPECT_EQ(fs::status("/dev/null").type(), fs::file_type::character);
}

TEST_F(PrefsStoreTest, SecondDamagedFileDoesNotOverwriteTheFirstSetAside) {
    // Both files are set aside in quick succession, so a name made from the time in seconds alone
    // could collide.
    WriteFile("{ first");
    { rg::PrefsStore prefs(file); }
    WriteFile("{ second");
    { rg::PrefsStore prefs(file); }
    std::vector<std::string> kept;
    for (const fs::path& p : DamagedFiles()) kept.push_back(ReadFile(p));
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"{ first", "{ second"}));
}

TEST_F(PrefsStoreTest, MemoryOnlyStoreKeepsValuesAndRecordsWritesWithoutFiles) {
    rg::PrefsStore prefs;
    EXPECT_TRUE(prefs.MemoryOnly());
    prefs.SetInt("Mute", 1);
    prefs.SetInt("Mute", 0);
    prefs.SetString("NomUsuari", "abc");
    prefs.DeleteKey("NomUsuari");
    EXPECT_EQ(prefs.GetInt("Mute", 9), 0);
    EXPECT_FALSE(prefs.HasKey("NomUsuari"));
    // The record keeps every call in order, including values overwritten later, and a deletion
    // appears as an entry without a value.
    const std::vector<rg::PrefsWrite> expected = {
        {"Mute", int64_t{1}},
        {"Mute", int64_t{0}},
        {"NomUsuari", std::string("abc")},
        {"NomUsuari", std::nullopt},
    };
    EXPECT_EQ(prefs.Writes(), expected);
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(PrefsStoreTest, InvalidUtf8TextIsStoredWithReplacementCharacters) {
    rg::PrefsStore prefs(file);
    // The literal is split because a hex escape takes every hex digit after it, so "\xfec" would
    // be read as one escape.
    prefs.SetString("NomUsuari",
                    "ab\xff\xfe"
                    "c");
    const std::string stored = rg::PrefsStore(file).GetString("NomUsuari");
    // The writing store already returns the replaced text, so memory and disk agree.
    EXPECT_EQ(stored, prefs.GetString("NomUsuari"));
    EXPECT_TRUE(stored.starts_with("ab"));
    EXPECT_TRUE(stored.ends_with("c"));
    EXPECT_EQ(stored.find('\xff'), std::string::npos);
}

TEST_F(PrefsStoreTest, UnwritableLocationWarnsAndKeepsTheValueInMemory) {
    // A regular file in place of the parent directory makes the write fail even for root, whom
    // permission bits would not stop.
    const fs::path blocker = dir / "not-a-dir";
    std::ofstream(blocker) << "x";
    LogCapture log;
    rg::PrefsStore prefs(blocker / "prefs.json");
    prefs.SetInt("Mute", 1);
    EXPECT_EQ(prefs.GetInt("Mute"), 1);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_NE(log.messages[0].find("could not be written"), std::string::npos) << log.messages[0];
}

TEST_F(PrefsStoreTest, DefaultPathFollowsXdgDataHome) {
    const char* savedXdg = std::getenv("XDG_DATA_HOME");
    const char* savedHome = std::getenv("HOME");
    // The values are copied before setenv can invalidate the pointers, which afterwards serve only
    // to tell whether a variable was set.
    const std::string xdg = savedXdg ? savedXdg : "";
    const std::string home = savedHome ? savedHome : "";

    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    ::setenv("HOME", "/home/player", 1);
    EXPECT_EQ(rg::PrefsStore::DefaultPath(), fs::path("/data/home/rollguard/prefs.json"));
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    // A relative XDG_DATA_HOME counts as unset, so the path falls back to HOME.
    EXPECT_EQ(rg::PrefsStore::DefaultPath(), fs::path("/home/player/.local/share/rollguard/prefs.json"));
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(rg::PrefsStore::DefaultPath(), fs::path("/home/player/.local/share/rollguard/prefs.json"));

    if (savedXdg) ::setenv("XDG_DATA_HOME", xdg.c_str(), 1);
    if (savedHome) ::setenv("HOME", home.c_str(), 1);
    else ::unsetenv("HOME");
}

// The payload written together with sequence number n.
std::string Payload(int n) { return std::string(32 * 1024, static_cast<char>('a' + n % 26)) + std::to_string(n); }

TEST_F(PrefsStoreTest, KillAtAnyMomentLeavesTheOldOrTheNewValue) {
    constexpr int rounds = 200;
    // The fixed seed repeats the generator's sequence, though the moments of the kills still vary
    // with the measured loop times.
    std::mt19937 rng(12345);
    int lastSeen = 0;
    for (int round = 0; round < rounds; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            rg::Log::SetSink(nullptr);
            rg::PrefsStore prefs(file);
            int n = prefs.GetInt("n");
            // The child leaves only by the kill or by _exit, so it never runs the fixture's
            // TearDown, which would delete the directory under the parent.
            for (;;) {
                ++n;
                prefs.SetString("payload", Payload(n));
                prefs.SetInt("n", n);
                // The byte is sent after both writes have returned, so each byte the parent reads
                // acknowledges one complete loop.
                if (::write(ready[1], "w", 1) != 1) ::_exit(2);
            }
        }
        ::close(ready[1]);
        // The kill lands at a random point of a later loop of the child: after a few complete
        // loops, within the length of the loop just measured.
        char byte = 0;
        // The parent has closed its own write end, so if the child dies early this read returns 0
        // and fails instead of blocking forever.
        ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "round " << round;
        auto previous = std::chrono::steady_clock::now();
        std::chrono::steady_clock::duration loop{};
        for (int k = 0; k < 2; ++k) {
            ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "round " << round;
            const auto now = std::chrono::steady_clock::now();
            loop = now - previous;
            previous = now;
        }
        const auto loopUs = std::chrono::duration_cast<std::chrono::microseconds>(loop).count();
        ::usleep(static_cast<useconds_t>(std::uniform_int_distribution<long>(0, loopUs)(rng)));
        ::kill(child, SIGKILL);
        ::close(ready[0]);
        int status = 0;
        // Waiting makes sure that the writer is gone before the file is opened again. An exit
        // through _exit would fail the signal check below.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));

        LogCapture log;
        rg::PrefsStore prefs(file);
        ASSERT_TRUE(log.messages.empty()) << "round " << round << ": " << log.messages[0];
        ASSERT_TRUE(DamagedFiles().empty());
        const int n = prefs.GetInt("n");
        // Three bytes were read, each for a loop that raised the number by one. After a last value
        // of 10, the loops 11, 12 and 13 are acknowledged, so at least 13 must be stored.
        ASSERT_GE(n, lastSeen + 3) << "round " << round << ": an acknowledged write was lost";
        // The payload is written first, so it belongs to the stored number or the next one.
        const std::string payload = prefs.GetString("payload");
        // A kill between the child's two writes leaves, for example, number 13 with payload 14.
        // The number at the payload's end tells apart those whose letter repeats after 26.
        ASSERT_TRUE(payload == Payload(n) || payload == Payload(n + 1)) << "round " << round;
        lastSeen = n;
    }
}

}  // namespace
