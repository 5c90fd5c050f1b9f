// The operator's guide's nginx example (docs/examples/nginx-rollguard-leaderboard.conf), run as it
// is in front of the real service: every route the service serves answers through it, and its
// access log holds no code.

#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "CommandOutput.h"
#include "LeaderboardServiceFixture.h"
#include "platform/http/Http.h"

// Puts a real nginx, configured from the guide's example, in front of a running service and
// fetches a list of routes through it over HTTPS. Ports, certificate paths and the log path in the
// example are replaced by local ones, and the rest is used as written. The service must start
// first, since its port goes into the site file; nginx follows and is polled until it accepts
// connections. After the requests nginx is stopped, and its access log is searched for the codes
// and for the masked request lines.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using lbtest::LocalService;
using lbtest::ReadFile;

const fs::path kExample = fs::path(ROLLGUARD_SOURCE_DIR) / "docs/examples/nginx-rollguard-leaderboard.conf";

// Continues after the inserted text, so a replacement that contains the search text is not
// replaced again. `from` must not be empty, or the loop would never end. Text that is not found is
// silently left alone.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
}

// A completed connect is enough; no TLS or HTTP is spoken. The socket is closed on both outcomes,
// as this is called in a polling loop.
bool Accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// nginx run in the foreground from a folder of its own, with the example as its only site.
class Nginx {
public:
    Nginx() : port(lbtest::Listener(false).port) {}  // Free a moment ago; nginx binds it next.
    ~Nginx() { Stop(); }

    void Start(const fs::path& dir, const fs::path& site) {
        // The pid file, error log and temporary folders all point into `dir`, so the run does not
        // depend on the system's nginx folders. With "user root root", workers of an nginx started
        // as root stay root and can reach the test's files.
        std::ofstream(dir / "nginx.conf") << "user root root;\n"
                                          << "pid " << (dir / "nginx.pid").string() << ";\n"
                                          << "error_log " << (dir / "error.log").string() << ";\n"
                                          << "events {}\n"
                                          << "http {\n"
                                          << "  client_body_temp_path " << (dir / "body").string() << ";\n"
                                          << "  proxy_temp_path " << (dir / "proxy").string() << ";\n"
                                          << "  fastcgi_temp_path " << (dir / "fastcgi").string() << ";\n"
                                          << "  uwsgi_temp_path " << (dir / "uwsgi").string() << ";\n"
                                          << "  scgi_temp_path " << (dir / "scgi").string() << ";\n"
                                          << "  include " << site.string() << ";\n"
                                          << "}\n";
        // "daemon off;" keeps nginx in the process that was spawned. Otherwise it would fork away,
        // and `pid` would no longer be the process to wait for and signal.
        std::vector<std::string> args = {"nginx", "-p",         dir.string(), "-c", (dir / "nginx.conf").string(),
                                         "-g",    "daemon off;"};
        // The pointers refer to the strings in `args`, which must therefore stay unchanged until
        // the spawn returns. The list has to end with a null pointer.
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        // posix_spawnp returns an error number instead of setting errno. With pid at -1,
        // WaitUntilServing gives false at once and Stop does nothing.
        if (posix_spawnp(&pid, "nginx", nullptr, nullptr, argv.data(), environ) != 0) pid = -1;
    }

    // True once it takes connections; false when it exits first or 20 s pass.
    bool WaitUntilServing() const {
        // 2000 rounds with a 10 ms pause make up the 20 seconds.
        for (int i = 0; i < 2000 && pid > 0; ++i) {
            if (Accepts(port)) return true;
            if (::waitpid(pid, nullptr, WNOHANG) == pid) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // A graceful stop, after which its logs are complete.
    void Stop() {
        // Lets Stop run twice, once from the test and once from the destructor. The guard also
        // matters because kill with -1 would signal every process the user may signal.
        if (pid <= 0) return;
        ::kill(pid, SIGQUIT);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }

    const int port;

private:
    pid_t pid = -1;
};

TEST(LeaderboardNginx, TheGuidesExampleServesEveryRouteAndLogsNoCode) {
    // A missing tool skips the test instead of failing it; the same holds for openssl below.
    if (RunCommand("command -v nginx >/dev/null 2>&1").status != 0) {
        GTEST_SKIP() << "nginx (Debian package nginx) is not installed: the guide's example is not tried";
    }
    LocalService service;
    const fs::path cert = lbtest::MakeCertificate(service.dir, "nginx-");
    if (cert.empty()) GTEST_SKIP() << "the openssl tool is not installed";
    fs::create_directories(service.dir / "site");
    std::ofstream(service.dir / "site" / "index.html") << "<!doctype html><title>Rollguard</title>\n";
    // nginx connects from the loopback address, so that address is named as the trusted proxy for
    // the service to accept the client address nginx passes on.
    ASSERT_TRUE(service.Start({"--web-root", (service.dir / "site").string(), "--verifier", ROLLGUARD_BIN,
                               "--trusted-proxy", "127.0.0.1/32"}))
        << service.Log();

    const fs::path nginxDir = service.dir / "nginx";
    fs::create_directories(nginxDir);
    std::string site = ReadFile(kExample);
    // ReplaceAll says nothing when it finds no match, so a changed example would otherwise show up
    // later as a puzzling connection error.
    ASSERT_NE(site.find("server 127.0.0.1:8642;"), std::string::npos) << "the example changed shape";
    // Declared after the service and so destroyed before it, which also stops nginx when an ASSERT
    // leaves the test early.
    Nginx nginx;
    ReplaceAll(site, "127.0.0.1:8642", "127.0.0.1:" + std::to_string(service.Port()));
    ReplaceAll(site, "listen 443 ssl", "listen 127.0.0.1:" + std::to_string(nginx.port) + " ssl");
    // Removes the IPv6 listener, which would still ask for port 443; the test listens on the
    // loopback address and the chosen port.
    ReplaceAll(site, "listen [::]:443 ssl http2;\n", "");
    ReplaceAll(site, "/etc/ssl/certs/games.example.pem", cert.string());
    ReplaceAll(site, "/etc/ssl/private/games.example.key", (service.dir / "nginx-key.pem").string());
    ReplaceAll(site, "/var/log/nginx/rollguard-access.log", (nginxDir / "access.log").string());
    std::ofstream(nginxDir / "site.conf") << site;
    nginx.Start(nginxDir, nginxDir / "site.conf");
    ASSERT_TRUE(nginx.WaitUntilServing()) << ReadFile(nginxDir / "error.log");

    const std::string front = "https://127.0.0.1:" + std::to_string(nginx.port);
    // The certificate nginx presents is handed to the client as its CA file, so the HTTPS
    // connection is verified.
    auto http = rg::MakeCurlHttp({cert.string(), 0});
    // Get returns before the reply is there; status and body are read after WaitIdle, which has up
    // to 20 seconds.
    const auto get = [&](const std::string& target) {
        const auto request = http->Get(front + target);
        EXPECT_TRUE(http->WaitIdle(20)) << target;
        return std::pair{request->Status(), request->Body()};
    };
    // Order matters: the add comes before the two reads that look for "Nginx". The settings file
    // is fetched twice to check two lines, both of which must carry nginx's address and not the
    // service's own port.
    const struct {
        std::string target;
        std::string bodyHolds;
    } routes[] = {
        {"/", "<title>Rollguard</title>"},
        {"/rollguard-settings.toml", "base_url = \"" + front + "/lb/\""},
        {"/rollguard-settings.toml", "verified_url = \"" + front + "/verified/v1/\""},
        {"/lb/" + service.writeCode + "/add-pipe/Nginx/4321", "Nginx|4321|"},
        {"/lb/" + service.readCode + "/pipe", "Nginx|4321|"},
        {"/top", "Nginx"},
        {"/healthz", "ok"},
        {"/verified/v1/top", "["},
        {"/metrics", "rollguard_requests_total"},
    };
    for (const auto& route : routes) {
        SCOPED_TRACE(route.target.substr(0, 40));
        const auto [status, body] = get(route.target);
        // EXPECT lets the remaining routes be tried after one fails.
        EXPECT_EQ(status, 200);
        EXPECT_NE(body.find(route.bodyHolds), std::string::npos) << body.substr(0, 400);
    }
    nginx.Stop();

    const std::string accessLog = ReadFile(nginxDir / "access.log");
    EXPECT_NE(accessLog.find("\"GET /lb/<code>/... HTTP/"), std::string::npos) << accessLog;
    EXPECT_NE(accessLog.find("\"GET /top HTTP/"), std::string::npos) << accessLog;
    for (const std::string& code : {service.readCode, service.writeCode}) {
        // Searches for each run of 8 characters, so a code that was cut short in the log is found
        // as well. A code of 24 characters gives 17 runs, starting at 0 to 16.
        for (size_t at = 0; at + 8 <= code.size(); ++at) {
            ASSERT_EQ(accessLog.find(code.substr(at, 8)), std::string::npos) << accessLog;
        }
    }
    // The service saw each player behind nginx by the address nginx forwarded.
    EXPECT_NE(service.Log().find(" 127.0.0.1 GET /lb/<code>/add-pipe/<name>/<score> 200"), std::string::npos)
        << service.Log();
}

}  // namespace
