// The service's systemd unit: how systemd rates its hardening, and whether the verifying game
// (the service's child under --verifier) keeps to the system call filter and the W^X rule the
// unit sets. Without a running systemd here, the game is traced (strace) and its calls compared
// with systemd's own list of the filter's calls.

#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "CommandOutput.h"
#include "LeaderboardServiceFixture.h"

namespace {

namespace fs = std::filesystem;
using lbtest::LocalService;

const fs::path kUnit = fs::path(ROLLGUARD_SOURCE_DIR) / "server/systemd/rollguard-leaderboard.service";

bool Installed(const std::string& tool) { return RunCommand("command -v " + tool + " >/dev/null 2>&1").status == 0; }

// The calls of a filter group such as "@system-service", its nested groups expanded.
std::set<std::string> CallsOf(const std::string& group) {
    std::set<std::string> calls;
    std::istringstream lines(RunCommand("systemd-analyze syscall-filter " + group + " 2>/dev/null").out);
    std::string line;
    std::getline(lines, line);  // The group's own name.
    while (std::getline(lines, line)) {
        std::istringstream words(line.substr(0, line.find('#')));
        std::string name;
        if (!(words >> name)) continue;
        if (name.front() == '@') {
            const std::set<std::string> nested = CallsOf(name);
            calls.insert(nested.begin(), nested.end());
        } else {
            calls.insert(name);
        }
    }
    return calls;
}

// The system calls in an strace log, with a failure for each mapping both writable and executable
// (MemoryDenyWriteExecute refuses those).
std::set<std::string> CallsTraced(const fs::path& file) {
    std::ifstream trace(file);
    std::set<std::string> used;
    for (std::string line; std::getline(trace, line);) {
        const size_t start = line.find_first_not_of("0123456789 ");
        const size_t paren = line.find('(', start);
        if (start == std::string::npos || paren == std::string::npos) continue;
        const std::string call = line.substr(start, paren - start);
        if (call.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos) continue;
        used.insert(call);
        const bool writableAndExecutable = line.find("PROT_WRITE|PROT_EXEC") != std::string::npos ||
                                           line.find("PROT_EXEC|PROT_WRITE") != std::string::npos;
        EXPECT_FALSE(writableAndExecutable) << line;
    }
    return used;
}

// The unit's filter, read from the unit file and expanded by systemd; false when the tools are missing.
class UnitFilter : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Installed("strace") || !Installed("systemd-analyze")) {
            GTEST_SKIP() << "strace and systemd-analyze (Debian packages strace, systemd) are needed";
        }
        std::ifstream unit(kUnit);
        const std::string text((std::istreambuf_iterator<char>(unit)), std::istreambuf_iterator<char>());
        ASSERT_NE(text.find("SystemCallFilter=@system-service\n"), std::string::npos) << "the filter checked here";
        ASSERT_NE(text.find("SystemCallFilter=~@privileged\n"), std::string::npos);
        ASSERT_NE(text.find("MemoryDenyWriteExecute=yes\n"), std::string::npos);
        allowed = CallsOf("@system-service");
        denied = CallsOf("@privileged");
        ASSERT_GT(allowed.size(), 100u);
        ASSERT_GT(denied.size(), 10u);
        dir = lbtest::MakeTempDir("rollguard-unit");
    }
    void TearDown() override {
        if (const pid_t left = TracedPid(); left > 0) ::kill(left, SIGKILL);  // A test cut short.
        std::error_code ignored;
        if (!dir.empty()) fs::remove_all(dir, ignored);
    }

    // Each call made is one the filter lets through; `rootOnly` may be refused (EPERM) harmlessly.
    void ExpectAllowed(const std::set<std::string>& used, const std::set<std::string>& rootOnly = {}) {
        EXPECT_GT(used.size(), 10u);
        for (const std::string& call : used) {
            if (rootOnly.count(call)) continue;
            EXPECT_TRUE(allowed.count(call)) << call << " is outside @system-service";
            EXPECT_FALSE(denied.count(call)) << call << " is in @privileged";
        }
    }

    // The program the tracer runs (its one child once started), or -1.
    pid_t TracedPid() const {
        if (tracer.empty()) return -1;
        const std::string child = lbtest::Trim(lbtest::ReadFile("/proc/" + tracer + "/task/" + tracer + "/children"));
        return child.empty() ? -1 : std::stoi(child);
    }

    std::set<std::string> allowed, denied;
    fs::path dir;
    std::string tracer;  // The pid of a tracer started by the test.
};

TEST(ServiceUnit, SystemdRatesItsExposureAtMost2Point5) {
    if (!Installed("systemd-analyze")) GTEST_SKIP() << "systemd-analyze (Debian package systemd) is missing";
    const CommandOutput rating = RunCommand("systemd-analyze security --offline=true '" + kUnit.string() + "' 2>&1");
    const std::string marker = "Overall exposure level for rollguard-leaderboard.service: ";
    const size_t at = rating.out.find(marker);
    ASSERT_NE(at, std::string::npos) << rating.out;
    EXPECT_LE(std::stod(rating.out.substr(at + marker.size())), 2.5) << rating.out;
}

TEST_F(UnitFilter, TheVerifyingGameKeepsToTheUnitsSystemCallFilter) {
    std::ofstream(dir / "settings.toml") << "[leaderboard]\nbase_url = \"http://127.0.0.1:9/lb/\"\n";
    std::ofstream(dir / "prefs.json") << R"({"NoEsLaPrimeraPartida":1})";
    std::ofstream(dir / "script") << "tap-cell 2 3\nframes 40\ntap-cell 7 7\nseconds 25\ntap-cell 5 1\nseconds 40\n";
    const std::string files =
        " --settings '" + (dir / "settings.toml").string() + "' --prefs '" + (dir / "prefs.json").string() + "'";
    // Leak checking cannot run under a tracer.
    const std::string game = std::string("'") + ROLLGUARD_BIN + "' --headless";
    ASSERT_EQ(RunCommand(game + " --lang en --mode joc --seed 91" + files + " --script '" + (dir / "script").string() +
                         "' --replay-out '" + (dir / "game.rgr").string() + "' >/dev/null 2>&1")
                  .status,
              0);
    // Played again the way the service's verifier runs it.
    const CommandOutput verified =
        RunCommand("ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o '" + (dir / "trace").string() + "' " + game +
                   " --quiet" + files + " --replay '" + (dir / "game.rgr").string() + "' 2>/dev/null");
    ASSERT_EQ(verified.status, 0);
    EXPECT_NE(LastLine(verified.out).find("\"estat\""), std::string::npos) << "no final dump";
    ExpectAllowed(CallsTraced(dir / "trace"));
}

TEST_F(UnitFilter, TheServiceKeepsToTheUnitsSystemCallFilter) {
    const fs::path out = dir / "out", trace = dir / "trace";
    const std::string tracerPid =
        RunCommand("ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o '" + trace.string() + "' '" + ROLLGUARD_SERVER_BIN +
                   "' --listen 127.0.0.1:0 --db '" + (dir / "board.db").string() + "' --client-settings '" +
                   (dir / "settings.toml").string() + "' --verifier '" + ROLLGUARD_BIN + "' >'" + out.string() +
                   "' 2>'" + (dir / "log").string() + "' & echo $!")
            .out;
    tracer = lbtest::Trim(tracerPid.substr(0, tracerPid.find('\n')));
    const std::string prefix = "rollguard-leaderboard listening on ";
    std::string ready;
    for (int i = 0; i < 2000 && ready.rfind(prefix, 0) != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ready = lbtest::ReadFile(out);
    }
    ASSERT_EQ(ready.rfind(prefix, 0), 0u) << lbtest::ReadFile(dir / "log");
    const pid_t service = TracedPid();
    ASSERT_GT(service, 0);
    const std::string base = ready.substr(prefix.size(), ready.find('\n') - prefix.size());
    const auto codes = lbtest::ReadSettings(dir / "settings.toml");
    const std::string origin = base.substr(0, base.size() - 4);
    for (const std::string& url :
         {base + codes.at("private_code") + "/add-pipe/Ann/5", base + codes.at("public_code") + "/pipe",
          origin + "/metrics", origin + "/healthz", origin + "/top", origin + "/verified/v1/info"}) {
        EXPECT_NE(LocalService::Get(url), "") << url;
    }
    ::kill(service, SIGHUP);
    for (int i = 0; i < 2000 && lbtest::ReadFile(dir / "log").find("SIGHUP") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(service, SIGTERM);
    for (int i = 0; i < 2000 && lbtest::ReadFile(dir / "log").find("info stopped") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(lbtest::ReadFile(dir / "log").find("info stopped"), std::string::npos) << lbtest::ReadFile(dir / "log");
    // Run as root here, SQLite gives the files it makes the board's owner (fchown); under the unit's
    // dynamic user it does not, and the filter's EPERM would be harmless.
    ExpectAllowed(CallsTraced(trace), {"fchown"});
}

}  // namespace
