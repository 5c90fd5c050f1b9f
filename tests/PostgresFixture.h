#pragma once
// A throw-away PostgreSQL server of the tests' own: Debian's server binaries, a cluster made with
// initdb in a temporary folder, listening on a free loopback port with its socket in that folder.
// Under root the server runs as `nobody`, which owns the folder. One server per test process, started
// on first use and stopped (folder deleted) at exit; a watcher does the same if the process dies first.
// Each test gets a database of its own.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <libpq-fe.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace pgtest {

namespace fs = std::filesystem;

class Postgres {
public:
    // The process's server, started on first call; null when it cannot run here (see SkipReason).
    static Postgres* Shared() {
        static std::unique_ptr<Postgres> shared = Start();
        return shared && shared->port > 0 ? shared.get() : nullptr;
    }
    static const std::string& SkipReason() { return skipReason; }

    ~Postgres() {
        if (port > 0) Run(PgCtl() + " -m immediate -w stop >/dev/null 2>&1");
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    Postgres(const Postgres&) = delete;
    Postgres& operator=(const Postgres&) = delete;

    // A fresh, empty database (UTF8 unless told otherwise); its connection URL, "" on failure.
    std::string NewDatabase(const std::string& encoding = "UTF8") {
        static std::atomic<int> made = 0;
        const std::string name = "board_" + std::to_string(::getpid()) + "_" + std::to_string(++made);
        const std::string sql = "CREATE DATABASE " + name + " TEMPLATE template0 ENCODING '" + encoding + "'";
        return Execute(Url("postgres"), sql) ? Url(name) : "";
    }

    std::string Url(const std::string& database) const {
        return "postgresql://rollguard@127.0.0.1:" + std::to_string(port) + "/" + database + "?connect_timeout=10";
    }

    // Runs one statement on a database; false (and the message in lastError) when it fails.
    bool Execute(const std::string& url, const std::string& sql) {
        PGconn* connection = PQconnectdb(url.c_str());
        bool ok = PQstatus(connection) == CONNECTION_OK;
        if (ok) {
            PGresult* result = PQexec(connection, sql.c_str());
            const ExecStatusType status = PQresultStatus(result);
            ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
            if (!ok) lastError = PQresultErrorMessage(result);
            PQclear(result);
        } else {
            lastError = PQerrorMessage(connection);
        }
        PQfinish(connection);
        return ok;
    }

    std::string Log() const {
        std::ifstream in(dir / "server.log");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string lastError;

private:
    Postgres() = default;

    static std::unique_ptr<Postgres> Start() {
        std::unique_ptr<Postgres> server(new Postgres);
        server->bin = FindBinaries();
        if (server->bin.empty()) {
            skipReason = "PostgreSQL's server is not installed (Debian package postgresql; scripts/setup-deps)";
            return nullptr;
        }
        std::string pattern = (fs::temp_directory_path() / "rollguard-pg-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            skipReason = "cannot make a temporary folder";
            return nullptr;
        }
        server->dir = pattern;
        if (::geteuid() == 0 && !server->DropToNobody()) return nullptr;
        if (server->Run(server->As() + "'" + (server->bin / "initdb").string() + "' -D '" + server->Data() +
                        "' -U rollguard -A trust -E UTF8 --locale=C --no-sync >'" +
                        (server->dir / "initdb.log").string() + "' 2>&1") != 0) {
            skipReason = "initdb failed; see " + (server->dir / "initdb.log").string();
            server->dir.clear();  // Kept for the reader.
            return nullptr;
        }
        for (int attempt = 0; attempt < 3 && server->port == 0; ++attempt) {
            const int candidate = FreePort();
            const std::string options = "-c listen_addresses=127.0.0.1 -p " + std::to_string(candidate) + " -k '" +
                                        server->dir.string() +
                                        "' -c fsync=off -c max_connections=300 -c shared_buffers=16MB";
            if (candidate > 0 &&
                server->Run(server->PgCtl() + " -w -t 60 -l '" + (server->dir / "server.log").string() + "' -o \"" +
                            options + "\" start >/dev/null 2>&1") == 0) {
                server->port = candidate;
            }
        }
        if (server->port == 0) {
            skipReason = "the PostgreSQL server did not start:\n" + server->Log();
            return nullptr;
        }
        server->WatchForEarlyExit();
        return server;
    }

    static fs::path FindBinaries() {
        if (const char* given = std::getenv("ROLLGUARD_PG_BIN"))
            return fs::exists(fs::path(given) / "initdb") ? given : "";
        for (int version = 20; version >= 13; --version) {
            const fs::path candidate = "/usr/lib/postgresql/" + std::to_string(version) + "/bin";
            if (fs::exists(candidate / "initdb") && fs::exists(candidate / "pg_ctl")) return candidate;
        }
        return {};
    }

    // The server refuses to run as root: the folder goes to nobody, who runs every server command.
    bool DropToNobody() {
        const passwd* nobody = ::getpwnam("nobody");
        if (nobody == nullptr || ::chown(dir.c_str(), nobody->pw_uid, nobody->pw_gid) != 0 ||
            std::system("command -v runuser >/dev/null 2>&1") != 0) {
            skipReason = "running as root, and cannot hand a folder to the user nobody through runuser";
            return false;
        }
        runAs = "runuser -u nobody -- ";
        return true;
    }

    // Stops the server and deletes the folder when this process ends without doing it (a crash):
    // the loop ends by itself once the process is gone.
    void WatchForEarlyExit() const {
        const std::string script = "while kill -0 " + std::to_string(::getpid()) + " 2>/dev/null; do sleep 1; done; " +
                                   PgCtl() + " -m immediate -w stop; rm -rf '" + dir.string() + "'";
        Run("setsid sh -c \"" + script + "\" </dev/null >/dev/null 2>&1 &");
    }

    static int FreePort() {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int port = 0;
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            port = ntohs(address.sin_port);
        }
        if (fd >= 0) ::close(fd);
        return port;
    }

    static int Run(const std::string& command) { return std::system(command.c_str()); }
    std::string As() const { return runAs; }
    std::string Data() const { return (dir / "data").string(); }
    std::string PgCtl() const { return runAs + "'" + (bin / "pg_ctl").string() + "' -D '" + Data() + "'"; }

    inline static std::string skipReason;
    fs::path bin;
    fs::path dir;
    std::string runAs;
    int port = 0;
};

}  // namespace pgtest
