#pragma once
// The real rollguard-leaderboard program on a loopback port chosen at run time, and the sockets
// that stand for a service that is down or never answers.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/http/Http.h"
#include "scores/LeaderboardProtocol.h"

extern char** environ;

namespace lbtest {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string Trim(std::string_view s) {
    const size_t begin = s.find_first_not_of(" \t");
    const size_t end = s.find_last_not_of(" \t");
    return begin == std::string_view::npos ? "" : std::string(s.substr(begin, end - begin + 1));
}

// The keys of a settings file, read line by line: key = "text", 'text' or a bare value.
inline std::map<std::string, std::string> ReadSettings(const fs::path& path) {
    std::map<std::string, std::string> keys;
    std::istringstream text(ReadFile(path));
    std::string row;
    while (std::getline(text, row)) {
        const size_t equals = row.find('=');
        if (equals == std::string::npos || row.find('[') < equals) continue;
        std::string value = Trim(std::string_view(row).substr(equals + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        keys[Trim(std::string_view(row).substr(0, equals))] = value;
    }
    return keys;
}

inline bool AllOf(std::string_view s, std::string_view alphabet) {
    return !s.empty() && s.find_first_not_of(alphabet) == std::string_view::npos;
}

// A fresh folder under the test temp dir.
inline fs::path MakeTempDir(const std::string& prefix) {
    std::string pattern = (fs::path(::testing::TempDir()) / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

// A self-signed certificate for 127.0.0.1 made with the openssl tool, written to
// dir/<stem>cert.pem with its key in dir/<stem>key.pem; empty when the tool is missing.
inline fs::path MakeCertificate(const fs::path& dir, const std::string& stem = "") {
    const fs::path cert = dir / (stem + "cert.pem"), key = dir / (stem + "key.pem");
    const std::string command =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
        " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
        key.string() + "' -out '" + cert.string() + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0 ? cert : fs::path();
}

// One run of the service program.
class ServiceProcess {
public:
    ServiceProcess() = default;
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;
    ~ServiceProcess() {
        if (pid > 0) Signal(SIGKILL);
    }

    // Starts the program and waits for its ready line; false when it exits or says nothing.
    bool Start(const std::vector<std::string>& args, const fs::path& logFile) {
        std::vector<std::string> argv = {ROLLGUARD_SERVER_BIN};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> cargv;
        for (std::string& a : argv) cargv.push_back(a.data());
        cargv.push_back(nullptr);

        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        const int rc = posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (rc != 0) {
            ::close(out[0]);
            pid = -1;
            return false;
        }
        readyLine = ReadLine(out[0], std::chrono::seconds(20));
        ::close(out[0]);
        if (readyLine == "rollguard-leaderboard verifying, serving no HTTP") return true;  // --verify-only
        const std::string prefix = "rollguard-leaderboard listening on ";
        if (readyLine.rfind(prefix, 0) != 0) return false;
        baseUrl = readyLine.substr(prefix.size());
        for (const std::string scheme : {"http://127.0.0.1:", "https://127.0.0.1:"}) {
            if (baseUrl.rfind(scheme, 0) != 0) continue;
            const std::string rest = baseUrl.substr(scheme.size());
            const size_t slash = rest.find('/');
            if (slash == std::string::npos || rest.substr(slash) != "/lb/" ||
                !AllOf(rest.substr(0, slash), "0123456789")) {
                return false;
            }
            port = std::stoi(rest.substr(0, slash));
            return true;
        }
        return false;
    }

    // Sends a signal and waits for the exit; the wait status.
    int Signal(int signal) {
        ::kill(pid, signal);
        int status = 0;
        // A service that does not stop within 20 s is killed, so a fault fails the test instead of hanging it.
        for (int i = 0; i < 2000; ++i) {
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        pid = -1;
        ADD_FAILURE() << "the service did not stop on signal " << signal;
        return status;
    }

    // Waits for a process that is expected to end by itself.
    int Wait() {
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        return status;
    }

    bool Running() const { return pid > 0; }
    pid_t Pid() const { return pid; }

    std::string readyLine;
    std::string baseUrl;
    int port = 0;

private:
    static std::string ReadLine(int fd, std::chrono::seconds timeout) {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd wait{fd, POLLIN, 0};
            if (::poll(&wait, 1, 100) <= 0) continue;
            char c;
            if (::read(fd, &c, 1) != 1) break;
            if (c == '\n') return line;
            line.push_back(c);
        }
        return line;
    }

    pid_t pid = -1;
};

// A service with its own database and client settings file in a temporary folder.
class LocalService {
public:
    LocalService() : dir(MakeTempDir("rollguard-lbsvc")) {}
    ~LocalService() {
        Stop();
        std::error_code ignored;
        if (!dir.empty()) fs::remove_all(dir, ignored);
    }

    // Starts on 127.0.0.1 (port 0: any free one); extra arguments such as --tls-cert follow.
    bool Start(std::vector<std::string> extra = {}, int listenPort = 0) {
        process = std::make_unique<ServiceProcess>();
        std::vector<std::string> args = {"--listen",
                                         "127.0.0.1:" + std::to_string(listenPort),
                                         "--db",
                                         (dir / "board.db").string(),
                                         "--client-settings",
                                         SettingsFile().string()};
        args.insert(args.end(), extra.begin(), extra.end());
        if (!process->Start(args, dir / "service.log")) return false;
        const auto keys = ReadSettings(SettingsFile());
        readCode = keys.count("public_code") ? keys.at("public_code") : "";
        writeCode = keys.count("private_code") ? keys.at("private_code") : "";
        base = process->baseUrl;
        return !readCode.empty() && !writeCode.empty();
    }

    // SIGTERM; true when the program exited with status 0.
    bool Stop() {
        if (!process || !process->Running()) return true;
        const int status = process->Signal(SIGTERM);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    int Port() const { return process ? process->port : 0; }
    fs::path SettingsFile() const { return dir / "settings.toml"; }
    std::string Log() const { return ReadFile(dir / "service.log"); }
    std::string FetchUrl() const { return base + readCode + "/pipe"; }
    // A fetch with a target of its own, so the service never takes it for a repeat of the game's.
    std::string CheckUrl() const { return FetchUrl() + "?check"; }
    std::string AddUrl(const std::string& name, int score) const {
        return base + writeCode + "/add-pipe/" + lbproto::EscapeName(lbproto::Clean(name)) + "/" +
               std::to_string(score);
    }

    // The body of one GET made with a client of its own ("" when it fails).
    static std::string Get(const std::string& url, const std::string& caFile = "") {
        auto http = rg::MakeCurlHttp({caFile, 0});
        const auto request = http->Get(url);
        http->WaitIdle(20);
        return request->Body();
    }

    fs::path dir;
    std::unique_ptr<ServiceProcess> process;
    std::string base, readCode, writeCode;
};

// Writes `request` to a loopback connection and reads until the service closes it (or 10 s pass).
inline std::string SendRaw(int port, const std::string& request) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return "";
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    std::string reply;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        char buffer[4096];
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd wait{fd, POLLIN, 0};
            if (::poll(&wait, 1, 100) <= 0) continue;
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got <= 0) break;
            reply.append(buffer, static_cast<size_t>(got));
        }
    }
    ::close(fd);
    return reply;
}

// A loopback socket bound to a free port: listening but never answering, or closed at once.
class Listener {
public:
    explicit Listener(bool listen) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        port = ntohs(address.sin_port);
        if (listen) ::listen(fd, 16);  // The kernel completes connections; nobody accepts or reads them.
    }
    ~Listener() {
        if (fd >= 0) ::close(fd);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port) + "/lb/"; }

    int port = 0;

private:
    int fd = -1;
};

}  // namespace lbtest
