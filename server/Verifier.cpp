#include "Verifier.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

extern char** environ;

namespace lbserver {

namespace {

VerifierVerdict Verdict(VerifierVerdict::Kind kind, std::string reason) {
    VerifierVerdict verdict;
    verdict.kind = kind;
    verdict.reason = std::move(reason);
    return verdict;
}

constexpr int kVerifierNiceness = 10;
constexpr size_t kMaxErrorBytes = 64 * 1024;
// A settings file that points the replayed game's leaderboard at a port where nothing answers.
constexpr const char* kSettings = "[leaderboard]\nbase_url = \"http://127.0.0.1:9/lb/\"\n";
constexpr const char* kPrivateVariables[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "TMPDIR"};

// A private folder removed with its contents when it goes.
class RunFolder {
public:
    explicit RunFolder(const std::filesystem::path& under) {
        const std::filesystem::path base = under.empty() ? std::filesystem::temp_directory_path() : under;
        std::string pattern = (base / "rollguard-verify-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~RunFolder() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    std::filesystem::path path;
};

bool WriteFile(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

// The service's environment with the folders a program may write to moved into `folder`.
std::vector<std::string> ChildEnvironment(const std::string& folder) {
    std::vector<std::string> variables;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text = *entry;
        bool replaced = false;
        for (const char* name : kPrivateVariables) {
            replaced = replaced ||
                       (text.starts_with(name) && text.size() > std::strlen(name) && text[std::strlen(name)] == '=');
        }
        if (!replaced) variables.emplace_back(text);
    }
    for (const char* name : kPrivateVariables) variables.push_back(std::string(name) + "=" + folder);
    return variables;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Starts the game on the pipes in its own process group, signals as a fresh process has them, in
// `folder`. posix_spawn, not fork: a fork would make every page of this busy process copy-on-write
// while the child starts, and the threads serving requests would pay for it.
pid_t SpawnVerifier(const char* folder, int out, int err, int input, char* const* argv, char* const* envp) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, folder);
    sigset_t none, standard;
    sigemptyset(&none);
    sigemptyset(&standard);
    for (const int signal : {SIGPIPE, SIGTERM, SIGINT, SIGHUP}) sigaddset(&standard, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &standard);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, &attributes, argv, envp) != 0) pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The limits, set as soon as the child exists (it has only begun loading the game's binary), and a
// lower priority than the threads that serve requests.
void LimitVerifier(pid_t pid, const VerifierOptions& options) {
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(pid), kVerifierNiceness);
    const auto cpuSeconds = static_cast<rlim_t>(options.budget.count() / 1000 + 1);
    const rlimit cpu{cpuSeconds, cpuSeconds + 1};
    ::prlimit(pid, RLIMIT_CPU, &cpu, nullptr);
    if (options.memoryBytes > 0) {
        const rlimit memory{options.memoryBytes, options.memoryBytes};
        ::prlimit(pid, RLIMIT_AS, &memory, nullptr);
    }
    const rlimit noCore{0, 0};
    ::prlimit(pid, RLIMIT_CORE, &noCore, nullptr);
    const rlimit files{64u << 20, 64u << 20};
    ::prlimit(pid, RLIMIT_FSIZE, &files, nullptr);
}

// The last line of `text` that holds anything.
std::string LastLine(const std::string& text) {
    const size_t end = text.find_last_not_of("\r\n");
    if (end == std::string::npos) return {};
    const size_t start = text.rfind('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1,
                       end - (start == std::string::npos ? 0 : start + 1) + 1);
}

// The game's message without its "rollguard: " prefix.
std::string Message(const std::string& errorText) {
    std::string line = LastLine(errorText);
    constexpr std::string_view prefix = "rollguard: ";
    if (line.starts_with(prefix)) line.erase(0, prefix.size());
    return line;
}

}  // namespace

struct Verifier::Output {
    std::string out;
    std::string err;
    int status = 0;
    bool timedOut = false;
    bool tooLong = false;
    bool interrupted = false;
};

void Verifier::Stop() {
    std::lock_guard lock(mutex);
    stopping = true;
    for (const pid_t pid : running) ::kill(-pid, SIGKILL);
}

VerifierVerdict Verifier::Play(const std::string& replay, std::uint64_t seed) {
    {
        std::lock_guard lock(mutex);
        if (stopping) return Verdict(VerifierVerdict::Kind::Interrupted, "the service is stopping");
    }
    const RunFolder folder(options.workFolder);
    if (folder.path.empty() || !WriteFile(folder.path / "replay.rgr", replay) ||
        !WriteFile(folder.path / "settings.toml", kSettings)) {
        return Verdict(VerifierVerdict::Kind::Failed, "cannot verify: no room for the replay in a private folder");
    }
    std::vector<std::string> args = {options.program,
                                     "--headless",
                                     "--quiet",
                                     "--settings",
                                     (folder.path / "settings.toml").string(),
                                     "--prefs",
                                     (folder.path / "prefs.json").string(),
                                     "--replay",
                                     (folder.path / "replay.rgr").string(),
                                     "--verify-seed",
                                     std::to_string(seed)};
    std::vector<std::string> environment = ChildEnvironment(folder.path.string());
    const std::vector<char*> argv = Pointers(args);
    const std::vector<char*> envp = Pointers(environment);
    const std::string folderText = folder.path.string();

    int out[2] = {-1, -1}, err[2] = {-1, -1};
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (input < 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        for (const int fd : {input, out[0], out[1], err[0], err[1]}) {
            if (fd >= 0) ::close(fd);
        }
        return Verdict(VerifierVerdict::Kind::Failed, "cannot verify: out of file descriptors");
    }
    Output output;
    pid_t pid = -1;
    {
        // Under the lock, so Stop sees every child started before it.
        std::lock_guard lock(mutex);
        if (!stopping) pid = SpawnVerifier(folderText.c_str(), out[1], err[1], input, argv.data(), envp.data());
        if (pid > 0) {
            LimitVerifier(pid, options);
            running.insert(pid);
        }
    }
    for (const int fd : {input, out[1], err[1]}) ::close(fd);
    if (pid < 0) {
        ::close(out[0]);
        ::close(err[0]);
        std::lock_guard lock(mutex);
        return stopping ? Verdict(VerifierVerdict::Kind::Interrupted, "the service is stopping")
                        : Verdict(VerifierVerdict::Kind::Failed, "cannot verify: the verifier cannot be run");
    }

    Collect(out[0], err[0], output);
    ::kill(-pid, SIGKILL);  // Whatever is left of it once it is done or given up on.
    while (::waitpid(pid, &output.status, 0) < 0 && errno == EINTR) {}
    {
        std::lock_guard lock(mutex);
        running.erase(pid);
        output.interrupted = stopping;
    }
    return Judge(output);
}

void Verifier::Collect(int outFd, int errFd, Output& output) const {
    const auto deadline = std::chrono::steady_clock::now() + options.budget;
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            output.timedOut = true;
            break;
        }
        if (::poll(fds, 2, static_cast<int>(std::min<long long>(left, 1000))) < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[65536];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                continue;
            }
            std::string& kept = i == 0 ? output.out : output.err;
            const size_t bound = i == 0 ? options.maxOutputBytes : kMaxErrorBytes;
            const size_t room = bound - std::min(kept.size(), bound);
            kept.append(buffer, std::min(room, static_cast<size_t>(got)));
            if (i == 0 && static_cast<size_t>(got) > room) output.tooLong = true;  // Error text past it is dropped.
        }
        if (output.tooLong) break;
    }
    for (const pollfd& fd : fds) {
        if (fd.fd >= 0) ::close(fd.fd);
    }
}

VerifierVerdict Verifier::Judge(const Output& output) const {
    using Kind = VerifierVerdict::Kind;
    if (output.interrupted) return Verdict(Kind::Interrupted, "the service is stopping");
    if (output.timedOut) {
        return Verdict(Kind::Failed, "cannot verify: the replay took longer than the verifier's budget of " +
                                         std::to_string(options.budget.count() / 1000) + " s");
    }
    if (output.tooLong) return Verdict(Kind::Failed, "cannot verify: the verifier wrote more than it may");
    if (WIFSIGNALED(output.status)) {
        const int signal = WTERMSIG(output.status);
        if (signal == SIGXCPU) return Verdict(Kind::Failed, "cannot verify: the verifier ran out of CPU time");
        return Verdict(Kind::Failed, "cannot verify: the verifier crashed (" + std::string(strsignal(signal)) + ")");
    }
    const int status = WIFEXITED(output.status) ? WEXITSTATUS(output.status) : -1;
    if (status == 3) return Verdict(Kind::Refused, Message(output.err));
    if (status == 127) return Verdict(Kind::Failed, "cannot verify: the verifier cannot be run");
    if (status != 0) {
        std::string message = Message(output.err);
        return Verdict(Kind::Failed, "cannot verify: the verifier failed (exit status " + std::to_string(status) + ")" +
                                         (message.empty() ? "" : ": " + message));
    }
    const nlohmann::json dump = nlohmann::json::parse(LastLine(output.out), nullptr, false);
    if (dump.is_discarded() || !dump.is_object() || !dump.contains("estat") || !dump["estat"].is_string() ||
        !dump.contains("tempsJocMs") || !dump["tempsJocMs"].is_number_integer() || !dump.contains("verifiedTimeMs") ||
        !dump["verifiedTimeMs"].is_number_integer()) {
        return Verdict(Kind::Failed, "cannot verify: the verifier's output is not a dump");
    }
    VerifierVerdict played = Verdict(Kind::Played, {});
    played.state = dump["estat"].get<std::string>();
    played.timeMs = dump["tempsJocMs"].get<std::int64_t>();
    played.verifiedMs = dump["verifiedTimeMs"].get<std::int64_t>();
    return played;
}

}  // namespace lbserver
