// Any frame time, however long, finishes in bounded work: looping animations, the speed-up timer
// and the physics steps owe nothing that grows with the frame time.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

// Result of one driver run. The status is the raw wait status from pclose, to be read with the W
// macros, and stays -1 when the pipe could not be opened. There is one dump per line of output.
struct DriverRun {
    int status = -1;
    std::vector<nlohmann::json> dumps;
};

// Runs the headless driver under a generous `timeout`: a run that never ends is killed and fails.
DriverRun RunScript(const std::filesystem::path& dir, const std::string& mode, const std::string& script) {
    std::ofstream(dir / "settings.toml") << "[leaderboard]\nbase_url = \"http://127.0.0.1:9/lb/\"\n";
    std::ofstream(dir / "prefs.json") << R"({"NoEsLaPrimeraPartida":1})";
    std::ofstream(dir / "script") << script;
    const std::string command = "timeout -s KILL 120 " + std::string(ROLLGUARD_BIN) + " --headless --seed 3 --mode " +
                                mode + " --settings " + (dir / "settings.toml").string() + " --prefs " +
                                (dir / "prefs.json").string() + " --script " + (dir / "script").string() +
                                " 2>/dev/null";
    // Only stdout is read, since stderr is discarded, so log text cannot mix with the dumps.
    DriverRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    std::string out;
    std::array<char, 4096> buffer;
    while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), n);
    // pclose waits for the child, so the pipe is drained to its end first; a child blocked on a
    // full pipe would never exit.
    run.status = pclose(pipe);
    std::istringstream lines(out);
    // Parsing runs with exceptions off: a line that is not JSON becomes a discarded value, which
    // later fails the is_object check instead of throwing here.
    for (std::string line; std::getline(lines, line);) run.dumps.push_back(nlohmann::json::parse(line, nullptr, false));
    return run;
}

TEST(FrameTime, HugeFrameTimesEndInBoundedWork) {
    // The process id in the name keeps test processes running at the same time out of each other's
    // files.
    const auto dir = std::filesystem::temp_directory_path() / ("rollguard-dt-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const char* mode : {"menu", "joc"}) {
        // 3e38 still fits a float, whose largest value is about 3.4e38, but doubling it already
        // overflows to infinity.
        for (const char* dt : {"1e12", "3e38", "100000"}) {
            SCOPED_TRACE(std::string(mode) + " dt " + dt);
            // The second dump comes after 30 frames of ordinary length, so it shows whether the
            // game still runs normally once the huge frames are over. Two dump commands mean
            // exactly two lines of output.
            const DriverRun run = RunScript(dir, mode,
                                            "frames 2\ndt " + std::string(dt) +
                                                "\nframes 3\ndump\nback\nframes 2\ndt 0.0166667\nframes 30\ndump\n");
            ASSERT_TRUE(WIFEXITED(run.status)) << "the run did not end by itself";
            EXPECT_EQ(WEXITSTATUS(run.status), 0);
            ASSERT_EQ(run.dumps.size(), 2u);
            for (const nlohmann::json& dump : run.dumps) {
                ASSERT_TRUE(dump.is_object());
                // JSON has no NaN or infinity, so a speed spoiled by overflow could not appear as
                // an integer here.
                EXPECT_TRUE(dump["velocitatBola"].is_number_integer());
                EXPECT_GE(dump["velocitatBola"].get<long long>(), 0);
            }
        }
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
