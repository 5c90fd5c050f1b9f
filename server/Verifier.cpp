/*
 * Runs the game as a child process on one submitted replay and turns its exit status and output
 * into a verdict. Play writes the replay and a settings file to a temporary folder, Run starts the
 * child through SpawnVerifier and ChildMain, Collect drains its two pipes under a deadline, and
 * Judge reads the result once the child has been reaped. BuildIdentity uses the same Run to ask
 * for the version. The mutex guards the set of live child pids, the stopping flag and the
 * isolation flag, so Stop can kill running children while other threads are blocked in Play.
 */
#include "Verifier.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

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
constexpr std::string_view kFolderPrefix = "rollguard-verify-";
constexpr size_t kChildStackBytes = 256 * 1024;

std::filesystem::path BaseFolder(const std::filesystem::path& under) {
    return under.empty() ? std::filesystem::temp_directory_path() : under;
}

// A private folder, named after this process, removed with its contents when it goes.
class RunFolder {
public:
    explicit RunFolder(const std::filesystem::path& under) {
        // mkdtemp replaces the six X's in place, so the pattern must be a writable string, and
        // creates the folder for this user alone. The pid in the name, as in
        // rollguard-verify-1234-AbC123, lets RemoveStaleFolders tell whose folder it is. On
        // failure the path stays empty, which callers must check before using it.
        std::string pattern =
            (BaseFolder(under) / (std::string(kFolderPrefix) + std::to_string(::getpid()) + "-XXXXXX")).string();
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
    // Closing flushes what is still buffered, so a full disk shows up in the stream state tested
    // next.
    out.close();
    return static_cast<bool>(out);
}

// Nothing of the service's environment (it may hold a database password): only the folders a
// program may write to, all in `folder`.
std::vector<std::string> ChildEnvironment(const std::string& folder) {
    std::vector<std::string> variables;
    for (const char* name : kPrivateVariables) variables.push_back(std::string(name) + "=" + folder);
    return variables;
}

// Builds the null-terminated array that execve expects. The pointers refer into `texts`, which
// must outlive the result and stay unmodified.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// What the child sets up between its start and the game's: everything prepared by the parent, as
// the child shares its memory and may only make system calls.
struct ChildSetup {
    const char* folder;
    int input, out, err;
    char* const* argv;
    char* const* envp;
    pid_t parent;
    rlimit cpu, memory, noCore, files;
    bool limitMemory;
};

// Runs on its own stack but in the parent's memory, while the calling thread is suspended until
// execve or _exit. It leaves through _exit because exit would run the service's own exit handlers
// and flush its buffers. Status 127 marks a failed setup or exec, which Judge recognises.
int ChildMain(void* argument) {
    const ChildSetup& setup = *static_cast<const ChildSetup*>(argument);
    // Killed when the thread that started it ends, the service's death included; a service already
    // gone before this line is seen by the parent's pid.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != setup.parent) ::_exit(127);
    ::setpgid(0, 0);
    // dup2 clears close-on-exec on the copies, so the game keeps these three descriptors while the
    // originals, opened with O_CLOEXEC, vanish at execve.
    if (::dup2(setup.input, STDIN_FILENO) < 0 || ::dup2(setup.out, STDOUT_FILENO) < 0 ||
        ::dup2(setup.err, STDERR_FILENO) < 0 || ::chdir(setup.folder) != 0)
        ::_exit(127);
    // Ignored signals and the blocked mask survive execve. The service ignores SIGPIPE and blocks
    // SIGTERM, SIGINT and SIGHUP, so without this reset the game would inherit both.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (const int signal : {SIGPIPE, SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &standard, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::setpriority(PRIO_PROCESS, 0, kVerifierNiceness);
    ::setrlimit(RLIMIT_CPU, &setup.cpu);
    if (setup.limitMemory) ::setrlimit(RLIMIT_AS, &setup.memory);
    ::setrlimit(RLIMIT_CORE, &setup.noCore);
    ::setrlimit(RLIMIT_FSIZE, &setup.files);
    ::execve(setup.argv[0], setup.argv, setup.envp);
    ::_exit(127);
}

// The namespaces that keep the game off the network: its own network namespace holds only a
// loopback that is down. An unprivileged service needs a user namespace to make one.
int IsolationFlags() { return ::geteuid() == 0 ? CLONE_NEWNET : CLONE_NEWUSER | CLONE_NEWNET; }

// Starts the game with the limits and a lower priority than the threads that serve requests.
// clone with CLONE_VM | CLONE_VFORK, not fork: a fork would make every page of this busy process
// copy-on-write while the child starts, and the threads serving requests would pay for it.
pid_t SpawnVerifier(ChildSetup& setup, const VerifierOptions& options, bool& isolated) {
    // The CPU limit rounds the budget down to seconds and adds one: 60000 ms gives a soft limit of
    // 61 s, where SIGXCPU arrives, and a hard limit of 62 s, where the kernel kills. A game using
    // several cores can reach it before the wall-clock deadline.
    const auto cpuSeconds = static_cast<rlim_t>(options.budget.count() / 1000 + 1);
    setup.cpu = {cpuSeconds, cpuSeconds + 1};
    setup.limitMemory = options.memoryBytes > 0;
    setup.memory = {options.memoryBytes, options.memoryBytes};
    setup.noCore = {0, 0};
    setup.files = {64u << 20, 64u << 20};
    setup.parent = ::getpid();
    // This local buffer can serve as the child's stack because CLONE_VFORK holds the parent here
    // until the child has left it. clone takes the high end, as the stack grows downwards.
    std::vector<char> stack(kChildStackBytes);
    char* top = stack.data() + stack.size();
    const int base = CLONE_VM | CLONE_VFORK | SIGCHLD;
    pid_t pid = isolated ? ::clone(ChildMain, top, base | IsolationFlags(), &setup) : -1;
    if (pid < 0) {
        isolated = false;
        pid = ::clone(ChildMain, top, base, &setup);
    }
    return pid;
}

// The last line of `text` that holds anything.
std::string LastLine(const std::string& text) {
    const size_t end = text.find_last_not_of("\r\n");
    if (end == std::string::npos) return {};
    // For "a\nb\n", `end` is 2 and the newline before it is at 1, so the result is the single
    // character at 2, "b". Without an earlier newline the line starts at 0.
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

// What one run leaves for Judge. `status` is the raw value from waitpid and needs the W macros to
// decode; the flags record why a run was cut short, which the status alone cannot tell.
struct Verifier::Output {
    std::string out;
    std::string err;
    int status = 0;
    bool timedOut = false;
    bool tooLong = false;
    bool interrupted = false;
};

Verifier::Verifier(VerifierOptions options) : options_(std::move(options)) { RemoveStaleFolders(); }

void Verifier::RemoveStaleFolders() const {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(BaseFolder(options_.workFolder), error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(kFolderPrefix)) continue;
        const std::string_view rest = std::string_view(name).substr(kFolderPrefix.size());
        // For rollguard-verify-1234-AbC123, `rest` is 1234-AbC123, the dash is at 4 and the owner
        // is 1234. Digits must fill the whole part before the dash, and the pid must be positive,
        // since kill gives zero and negative values a group meaning.
        const size_t dash = rest.find('-');
        pid_t owner = 0;
        if (dash == std::string_view::npos ||
            std::from_chars(rest.data(), rest.data() + dash, owner).ptr != rest.data() + dash || owner <= 0)
            continue;
        // Its service is gone (killed before it could clean up): nothing uses the folder any more.
        if (owner != ::getpid() && ::kill(owner, 0) != 0 && errno == ESRCH) {
            // Signal 0 tests for existence only. EPERM would mean a live process of another user,
            // so ESRCH alone leads here.
            std::error_code ignored;
            std::filesystem::remove_all(entry.path(), ignored);
        }
    }
}

// Sets the flag and kills under one lock, so a child is either in `running_` here or is never
// started. The negative pid reaches the child's whole process group. The blocked Run calls then
// see their pipes close, reap the children and report the interruption.
void Verifier::Stop() {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (const pid_t pid : running_) ::kill(-pid, SIGKILL);
}

VerifierVerdict Verifier::Play(const std::string& replay, std::uint64_t seed) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return Verdict(VerifierVerdict::Kind::Interrupted, "the service is stopping");
    }
    const RunFolder folder(options_.workFolder);
    if (folder.path.empty() || !WriteFile(folder.path / "replay.rgr", replay) ||
        !WriteFile(folder.path / "settings.toml", kSettings)) {
        return Verdict(VerifierVerdict::Kind::Failed, "cannot verify: no room for the replay in a private folder");
    }
    Output output;
    const std::string failure =
        Run(folder.path,
            {options_.program, "--headless", "--quiet", "--settings", (folder.path / "settings.toml").string(),
             "--prefs", (folder.path / "prefs.json").string(), "--replay", (folder.path / "replay.rgr").string(),
             "--verify-seed", std::to_string(seed)},
            options_.budget, output);
    // Run also fails when Stop came in after the first check and kept the child from starting; the
    // flag is read again to tell that from a real failure.
    if (!failure.empty()) {
        std::lock_guard lock(mutex_);
        return stopping_ ? Verdict(VerifierVerdict::Kind::Interrupted, "the service is stopping")
                         : Verdict(VerifierVerdict::Kind::Failed, failure);
    }
    return Judge(output);
}

std::string Verifier::BuildIdentity() {
    const RunFolder folder(options_.workFolder);
    Output output;
    if (folder.path.empty() ||
        !Run(folder.path, {options_.program, "--version"}, std::chrono::milliseconds(5000), output).empty() ||
        output.timedOut || output.tooLong || !WIFEXITED(output.status) || WEXITSTATUS(output.status) != 0)
        return {};
    const std::string line = LastLine(output.out);
    return line.starts_with("rollguard ") && line.size() < 64 ? line : std::string();
}

std::string Verifier::Run(const std::filesystem::path& folder, std::vector<std::string> args,
                          std::chrono::milliseconds budget, Output& output) {
    std::vector<std::string> environment = ChildEnvironment(folder.string());
    const std::vector<char*> argv = Pointers(args);
    const std::vector<char*> envp = Pointers(environment);
    const std::string folderText = folder.string();

    int out[2] = {-1, -1}, err[2] = {-1, -1};
    // Everything is opened close-on-exec so that a child started by another thread at the same
    // moment does not inherit these pipes and hold them open.
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (input < 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        for (const int fd : {input, out[0], out[1], err[0], err[1]}) {
            if (fd >= 0) ::close(fd);
        }
        return "cannot verify: out of file descriptors";
    }
    pid_t pid = -1;
    {
        // Under the lock, so Stop sees every child started before it.
        std::lock_guard lock(mutex_);
        ChildSetup setup{folderText.c_str(), input, out[1], err[1], argv.data(), envp.data(), 0, {}, {}, {}, {}, false};
        bool isolated = isolating_;
        if (!stopping_) pid = SpawnVerifier(setup, options_, isolated);
        // Isolation is given up for later runs only when the plain attempt worked. If both failed,
        // the cause may be something else, such as a process limit, and the next run tries the
        // namespace again.
        if (isolating_ && !isolated && pid > 0) {
            isolating_ = false;
            const std::string line =
                "rollguard-leaderboard: verified board: this system gives the verifier no network namespace of its "
                "own; it plays offline all the same\n";
            [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
        }
        if (pid > 0) running_.insert(pid);
    }
    // The parent must drop its copies of the write ends; otherwise the pipes would never report
    // end of file and each run would last until its deadline.
    for (const int fd : {input, out[1], err[1]}) ::close(fd);
    if (pid < 0) {
        ::close(out[0]);
        ::close(err[0]);
        return "cannot verify: the verifier cannot be run";
    }

    Collect(out[0], err[0], budget, output);
    ::kill(-pid, SIGKILL);  // Whatever is left of it once it is done or given up on.
    while (::waitpid(pid, &output.status, 0) < 0 && errno == EINTR) {}
    std::lock_guard lock(mutex_);
    running_.erase(pid);
    output.interrupted = stopping_;
    return {};
}

void Verifier::Collect(int outFd, int errFd, std::chrono::milliseconds budget, Output& output) const {
    const auto deadline = std::chrono::steady_clock::now() + budget;
    // poll skips negative descriptors, so setting `fd` to -1 marks a stream as closed and ends the
    // loop when both are.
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
            const size_t bound = i == 0 ? options_.maxOutputBytes : kMaxErrorBytes;
            // With a bound of 4194304 and 4190000 bytes kept, `room` is 4304: a read of 5000 keeps
            // 4304 and sets `tooLong`. Output that exactly fills the bound is accepted. Error text
            // is read on past its bound so the child does not block on a full pipe.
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
    // The order matters: stopping, a timeout and excess output all end in a SIGKILL from this
    // class, so they must be ruled out before a signal is called a crash.
    if (output.interrupted) return Verdict(Kind::Interrupted, "the service is stopping");
    if (output.timedOut) {
        return Verdict(Kind::Failed, "cannot verify: the replay took longer than the verifier's budget of " +
                                         std::to_string(options_.budget.count() / 1000) + " s");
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
    // The false argument makes malformed text a discarded value rather than an exception. Each key
    // is checked before it is read, because operator[] on a const object requires the key to
    // exist.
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
