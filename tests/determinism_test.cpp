// The same seed and script give byte-identical dumps, in both modes.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string RunBinary(const std::string& args) {
    std::string out;
    FILE* pipe = popen((std::string(ROLLGUARD_BIN) + " " + args + " 2>/dev/null").c_str(), "r");
    if (!pipe) return out;
    std::array<char, 4096> buffer;
    while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), n);
    pclose(pipe);
    return out;
}

TEST(Determinism, SameSeedAndScriptGiveIdenticalDumps) {
    const auto dir = std::filesystem::temp_directory_path() / ("rollguard-det-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "settings.toml") << "[leaderboard]\nbase_url = \"http://127.0.0.1:9/lb/\"\n";
    std::ofstream(dir / "script") << "frames 30\ndump\n"
                                     "tap-cell 2 3\ntap-cell 7 7\nseconds 20\ndump\n"
                                     "back\nframes 2\ndump\nback\nseconds 5\ndump\n";
    for (const char* mode : {"menu", "joc"}) {
        std::string dumps[2];
        for (std::string& d : dumps) {
            std::ofstream(dir / "prefs.json") << R"({"NoEsLaPrimeraPartida":1})";
            d = RunBinary("--headless --seed 77 --lang en --mode " + std::string(mode) + " --settings " +
                          (dir / "settings.toml").string() + " --prefs " + (dir / "prefs.json").string() +
                          " --script " + (dir / "script").string());
        }
        EXPECT_FALSE(dumps[0].empty()) << mode;
        EXPECT_EQ(std::count(dumps[0].begin(), dumps[0].end(), '\n'), 4) << mode;
        EXPECT_EQ(dumps[0], dumps[1]) << mode;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
