#pragma once
// The determinism runs: each script of tests/determinism played with a few seeds in both modes
// by a driver command (the native headless driver, or the one built for node), dumps returned.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

struct DeterminismRun {
    std::filesystem::path script;
    uint64_t seed;
    std::string mode;
    int dumps;  // dump commands in the script: the lines each run must print
};

inline std::vector<DeterminismRun> DeterminismRuns(const std::vector<uint64_t>& seeds) {
    std::vector<std::filesystem::path> scripts;
    for (const auto& entry : std::filesystem::directory_iterator(ROLLGUARD_SOURCE_DIR "/tests/determinism"))
        if (entry.path().extension() == ".txt") scripts.push_back(entry.path());
    std::sort(scripts.begin(), scripts.end());
    std::vector<DeterminismRun> runs;
    for (const auto& script : scripts) {
        std::ifstream in(script);
        int dumps = 0;
        for (std::string line; std::getline(in, line);) dumps += line == "dump";
        for (uint64_t seed : seeds)
            for (const char* mode : {"menu", "joc"}) runs.push_back({script, seed, mode, dumps});
    }
    return runs;
}

// A folder of its own with a settings file (an unreachable service) and fresh prefs per run.
class DeterminismFolder {
public:
    explicit DeterminismFolder(const std::string& name)
        : dir_(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(dir_);
        std::ofstream(dir_ / "settings.toml") << "[leaderboard]\nbase_url = \"http://127.0.0.1:9/lb/\"\n";
    }
    ~DeterminismFolder() { std::filesystem::remove_all(dir_); }

    // Standard output of `command` playing the run (standard error dropped).
    std::string Play(const std::string& command, const DeterminismRun& run) const {
        std::ofstream(dir_ / "prefs.json") << R"({"NoEsLaPrimeraPartida":1})";
        const std::string line = command + " --headless --seed " + std::to_string(run.seed) + " --lang en --mode " +
                                 run.mode + " --settings " + (dir_ / "settings.toml").string() + " --prefs " +
                                 (dir_ / "prefs.json").string() + " --script " + run.script.string() + " 2>/dev/null";
        std::string out;
        FILE* pipe = popen(line.c_str(), "r");
        if (!pipe) return out;
        std::array<char, 4096> buffer;
        while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), n);
        pclose(pipe);
        return out;
    }

private:
    std::filesystem::path dir_;
};

inline std::string Describe(const DeterminismRun& run) {
    std::ostringstream s;
    s << run.script.filename().string() << " seed " << run.seed << " mode " << run.mode;
    return s.str();
}
