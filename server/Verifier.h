#pragma once
// Plays a submitted replay with the game's own headless build in a child process:
//   PROGRAM --headless --quiet --settings F --prefs F --replay FILE --verify-seed SEED
// in a private folder, without a shell, with an environment of its own (the private folders only),
// in a network namespace of its own where the system allows one, killed when the service dies,
// under CPU and address-space limits and a wall-clock budget after which it is killed, its output
// read up to a bound. The game refuses a replay of
// another build, with a test aid or another seed; otherwise it prints one dump at the replay's end.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace lbserver {

struct VerifierOptions {
    std::string program;                      // The game's binary.
    std::chrono::milliseconds budget{60000};  // Wall-clock time one replay may take.
    std::uint64_t memoryBytes = 4ull << 30;   // The child's address space; 0: unbounded.
    size_t maxOutputBytes = 4u << 20;         // Standard output kept; more is a failure.
    std::filesystem::path workFolder;         // Where each run makes its private folder; empty: TMPDIR.
};

struct VerifierVerdict {
    enum class Kind {
        Played,       // Ran to the end: `state` and `timeMs` are the dump's.
        Refused,      // The game refused the replay: `reason` is its message.
        Failed,       // The verifier failed: `reason` starts "cannot verify: ".
        Interrupted,  // Stopped with the service; to be run again.
    };
    Kind kind = Kind::Failed;
    std::string reason;
    std::string state;            // The dump's `estat`.
    std::int64_t timeMs = 0;      // The dump's `tempsJocMs`.
    std::int64_t verifiedMs = 0;  // The dump's `verifiedTimeMs`: the time the game ranks by.
};

class Verifier {
public:
    // Removes the private folders that a service killed before it could clean up left behind.
    explicit Verifier(VerifierOptions options);

    // Plays the replay; blocks for up to the budget. Any thread.
    VerifierVerdict Play(const std::string& replay, std::uint64_t seed);

    // The build the program is ("rollguard X.Y.Z", as its --version says and its replays record);
    // "" when it does not say within a few seconds.
    std::string BuildIdentity();

    // Kills every child running now (their runs end Interrupted) and every later one at once.
    void Stop();

    const VerifierOptions& Options() const { return options_; }

private:
    struct Output;
    // Runs `args` in `folder` (isolated, limited) and collects its output; a "cannot verify: ..."
    // reason when it could not be run.
    std::string Run(const std::filesystem::path& folder, std::vector<std::string> args,
                    std::chrono::milliseconds budget, Output& output);
    // Reads the child's output until both pipes close, the budget runs out or the output is too
    // long; closes both.
    void Collect(int outFd, int errFd, std::chrono::milliseconds budget, Output& output) const;
    VerifierVerdict Judge(const Output& output) const;
    void RemoveStaleFolders() const;

    const VerifierOptions options_;
    std::mutex mutex_;
    std::set<pid_t> running_;
    bool stopping_ = false;
    bool isolating_ = true;  // Until the system refuses the child a network namespace.
};

}  // namespace lbserver
