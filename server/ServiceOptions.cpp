/*
 * Turns the service's command line into a ServiceOptions, or into an exit status when the program
 * should stop. Three functions register the options with CLI11, which checks single values and
 * which options need or exclude each other while it parses. Values that need more work land in a
 * RawOptions first; Finish then checks and converts them, handing those of the verified board to
 * FinishVerified. The order is fixed: defaults are in place before parsing, and Finish runs only
 * after a parse that succeeded.
 */
#include "ServiceOptions.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <thread>

#include "Service.h"
#include "Version.h"

namespace lbserver {

namespace {

// Exit status for a line CLI11 refuses as well as for one Finish refuses, so a caller sees one
// code for both.
constexpr int kUsageError = 2;

struct ListenAddress {
    std::string host;  // As given to bind, without brackets.
    int port = 0;
};

// "ADDR:PORT" or "[IPV6]:PORT".
std::optional<ListenAddress> ParseListen(const std::string& text) {
    // The last colon splits host from port, since an IPv6 address has colons of its own:
    // "[::1]:8080" gives "[::1]" and "8080", and the brackets are then dropped. An empty host
    // (":8080") or an empty port ("localhost:") is refused.
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return std::nullopt;
    std::string host = text.substr(0, colon);
    if (host.front() == '[') {
        // Three characters at least, so that "[]" does not pass as an empty host.
        if (host.back() != ']' || host.size() < 3) return std::nullopt;
        host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string::npos) {
        // A bare IPv6 address is ambiguous: in "::1:8080" the last group could belong to the
        // address or be the port. It must be written in brackets.
        return std::nullopt;
    }
    const std::string portText = text.substr(colon + 1);
    // At most five digits and nothing else, no sign or space either, so std::stoi below cannot
    // throw: the largest value it meets is 99999, which the next check turns down. Port 0 passes.
    if (portText.size() > 5 || portText.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    const int port = std::stoi(portText);
    if (port > 65535) return std::nullopt;
    return ListenAddress{host, port};
}

std::chrono::milliseconds Milliseconds(double seconds) {
    // Fractions of a millisecond are cut off, not rounded: 1.5 becomes 1500 and 1.0009 becomes
    // 1000.
    return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}

// An option whose value must lie in [low, high].
template <typename Value, typename Bound>
CLI::Option* AddRanged(CLI::App& app, const std::string& name, Value& value, const std::string& help, Bound low,
                       Bound high) {
    // Both ends are allowed values, and a value outside them fails the parse. The bounds share one
    // template type, so a call must give two integers or two floating-point numbers; 0.05 with
    // 3600 would not compile.
    return app.add_option(name, value, help)->check(CLI::Range(low, high));
}

// The raw values of the options that are checked or converted once the whole line is read.
struct RawOptions {
    std::string listen;
    std::string publicUrl;
    std::vector<std::string> proxyRanges;
    double verifyBudget = 60;
    double verifyLease = 30;
    int verifyMemoryMb = 4096;
    // The default comes from VerifiedOptions itself, so changing it there changes it here too.
    // FinishVerified writes this field back in every run with a verifier, whether or not the
    // option was given.
    int queueCapacity = static_cast<int>(VerifiedOptions{}.queueCapacity);
    int maxReplayBytes = static_cast<int>(VerifiedOptions{}.maxReplayBytes);
};

// CLI11 keeps references to the fields bound here and fills them during the parse, so `options`
// and `raw` must both outlive it.
void AddTransportOptions(CLI::App& app, ServiceOptions& options, RawOptions& raw) {
    app.add_option("--listen", raw.listen,
                   "ADDR:PORT to listen on; port 0 picks a free port (required unless "
                   "--verify-only)");
    auto* cert =
        app.add_option("--tls-cert", options.certPath, "PEM certificate: serve HTTPS")->check(CLI::ExistingFile);
    auto* key =
        app.add_option("--tls-key", options.keyPath, "PEM private key of the certificate")->check(CLI::ExistingFile);
    // Each needs the other, so a certificate without a key, or a key without a certificate, fails
    // the parse instead of starting a service with half a TLS setup.
    cert->needs(key);
    key->needs(cert);
    app.add_option("--tls-priorities", options.tlsPriorities,
                   std::string("GnuTLS priority string of the protocol versions and ciphers offered (default: ") +
                       kDefaultTlsPriorities + ")")
        ->needs(cert);
    app.add_option("--public-url", raw.publicUrl,
                   "http:// or https:// address players reach this service by (a proxy in front), written in "
                   "the settings files instead of the listening address");
    app.add_option("--trusted-proxy", raw.proxyRanges,
                   "CIDR of a proxy whose X-Forwarded-For names the client (repeatable)");
    // ParseServiceOptions sets the default before parsing, and it stays when the option is absent:
    // 16 CPUs give 8 threads, while 1 CPU, or a count the system cannot tell, gives 2.
    AddRanged(app, "--threads", options.threads,
              "event-loop threads, each serving its share of the connections (default: half the CPUs, at least 2)", 1,
              1024);
    AddRanged(app, "--header-timeout", options.headerTimeout,
              "SECONDS a connection may take to send a request head (TLS handshake included), counted from its "
              "opening or its previous answer; then it is closed (default: 10)",
              0.05, 3600.0);
    AddRanged(app, "--body-timeout", options.bodyTimeout,
              "SECONDS from a request's head to its answer sent (any body read, the answer written); then the "
              "connection is closed (default: 30)",
              0.05, 3600.0);
    AddRanged(app, "--max-connections-per-address", options.maxPerAddress,
              "open connections allowed from one client address, more are closed at once; a --trusted-proxy has no "
              "bound; 0: no bound (default: 64)",
              0, 1000000);
    AddRanged(app, "--max-connections", options.maxConnections,
              "open connections in all; at the cap the one idle longest is closed for a new one (default: 16384)", 1,
              1000000);
    AddRanged(app, "--listen-backlog", options.listenBacklog,
              "connections the kernel may hold before they are taken, up to net.core.somaxconn (default: 4096)", 1,
              1000000);
}

void AddBoardOptions(CLI::App& app, ServiceOptions& options) {
    app.add_option("--db", options.db,
                   "SQLite database file (created when missing; an empty or damaged file is refused) "
                   "or a postgresql:// URL")
        ->required();
    app.add_option("--client-settings", options.settingsPath,
                   "write a game settings file pointing at this service (rewritten only when it changes)");
    AddRanged(app, "--max-rows", options.maxRows, "most rows in a reply", 1, 1000000);
    AddRanged(app, "--max-stored-rows", options.maxStoredRows, "keep at most this many best rows; 0: all", 0,
              100000000);
    AddRanged(app, "--add-rate", options.limitRules.addsPerSecond,
              "adds per second allowed per client address; 0: no limit", 0.0, 1e6);
    // The lower bound of 1 matters to Finish, which reads a burst of 0 as "not given".
    AddRanged(app, "--add-burst", options.limitRules.addBurst, "adds a client address may make at once (default: 10)",
              1.0, 1e6);
    app.add_option("--web-root", options.webRoot,
                   "serve this folder's files at / and the page's settings at " + std::string(kPageSettingsPath))
        ->check(CLI::ExistingDirectory);
    app.add_option("--allow-origin", options.allowedOrigins,
                   "an origin (scheme://host[:port]) allowed to call the API from "
                   "a page elsewhere (repeatable)");
}

void AddVerifiedOptions(CLI::App& app, ServiceOptions& options, RawOptions& raw) {
    VerifiedOptions& verified = options.verified;
    // Kept in a variable because the options below are tied to it: giving one of them without
    // --verifier is a usage error, not a setting silently ignored.
    auto* verifier = app.add_option("--verifier", options.verifierPath,
                                    "the game's binary (rollguard): offer the verified board at /verified/v1/, whose "
                                    "every entry is a replay this program played again headless")
                         ->check(CLI::ExistingFile);
    AddRanged(app, "--verify-workers", verified.workers, "replays this instance verifies at once (default: 1)", 1, 256)
        ->needs(verifier);
    AddRanged(app, "--verify-queue", raw.queueCapacity,
              "replays waiting for a worker at most, in the database (shared by every instance on a PostgreSQL "
              "board); when full, the address with the most waiting gives up its newest (default: 32)",
              1, 100000)
        ->needs(verifier);
    AddRanged(app, "--verify-per-address", verified.waitingPerAddress,
              "replays of one client address waiting at once; more are refused with 429 (default: 2)", 1, 100000)
        ->needs(verifier);
    AddRanged(app, "--verify-budget", raw.verifyBudget,
              "SECONDS of wall-clock time one replay may take to verify; then the game is killed and the replay "
              "refused as not verifiable (default: 60)",
              1.0, 86400.0)
        ->needs(verifier);
    AddRanged(app, "--verify-lease", raw.verifyLease,
              "SECONDS a worker holds the replay it verifies, renewed every third of it; once an instance has died "
              "that long, another takes its replays again (default: 30)",
              1.0, 3600.0)
        ->needs(verifier);
    // The upper bound of 1 << 20 MiB is 2^40 bytes, which still fits the 64-bit byte count
    // FinishVerified computes.
    AddRanged(app, "--verify-memory", raw.verifyMemoryMb,
              "MIB of address space the verifying game may use; 0: no bound (default: 4096)", 0, 1 << 20)
        ->needs(verifier);
    AddRanged(app, "--max-replay-bytes", raw.maxReplayBytes, "largest replay accepted (default: 4194304)", 1024,
              64 << 20)
        ->needs(verifier);
    AddRanged(app, "--tickets-per-hour", verified.tickets.issuesPerHour,
              "verified-board tickets one client address may take per hour, after a burst of 60 (default: 1200)", 0.01,
              1e6)
        ->needs(verifier);
    AddRanged(app, "--unstarted-tickets", verified.tickets.maxUnstartedPerClient,
              "tickets one client address may hold not started yet; one more retires its oldest (default: 8)", 1,
              100000)
        ->needs(verifier);
    // The options that only make sense for a listening service are ruled out here. --tls-key and
    // --tls-priorities need no entry of their own: both need --tls-cert, which is excluded.
    // Because this mode has no --listen, that option cannot be marked as required to CLI11, and
    // Finish checks for it instead.
    app.add_flag("--verify-only", options.verifyOnly,
                 "serve no HTTP, only verify the replays waiting in a PostgreSQL board's queue (other instances "
                 "serve the players)")
        ->needs(verifier)
        ->excludes("--listen")
        ->excludes("--tls-cert")
        ->excludes("--public-url")
        ->excludes("--client-settings")
        ->excludes("--web-root");
}

void FinishVerified(const RawOptions& raw, ServiceOptions& options) {
    // Without a verifier, the verified settings keep their defaults. None of the raw values can
    // have been given, as each needs --verifier.
    if (options.verifierPath.empty()) return;
    VerifiedOptions& verified = options.verified;
    // Made absolute against the working directory of this moment, so the stored path no longer
    // depends on it.
    verified.verifier.program = std::filesystem::absolute(options.verifierPath).string();
    verified.verifier.budget = Milliseconds(raw.verifyBudget);
    // Widened before the shift: the default 4096 MiB is 4294967296 bytes, more than a 32-bit int
    // holds. 0 stays 0, which means no bound.
    verified.verifier.memoryBytes = static_cast<std::uint64_t>(raw.verifyMemoryMb) << 20;
    // The casts to size_t cannot wrap, since the ranges checked during the parse leave no negative
    // value.
    verified.queueCapacity = static_cast<size_t>(raw.queueCapacity);
    verified.maxReplayBytes = static_cast<size_t>(raw.maxReplayBytes);
    verified.lease = Milliseconds(raw.verifyLease);
}

// The checks and conversions CLI11 cannot make; the message of the first that fails.
std::optional<std::string> Finish(const RawOptions& raw, ServiceOptions& options) {
    // Handled first and returned from early, because the checks below start by demanding --listen,
    // which this mode excludes. Proxy ranges and the add burst are therefore not processed here.
    if (options.verifyOnly) {
        if (!IsPostgresUrl(options.db)) {
            return "--verify-only wants a postgresql:// --db: a SQLite board has one instance, which verifies "
                   "its replays itself";
        }
        FinishVerified(raw, options);
        return std::nullopt;
    }
    if (raw.listen.empty()) return "--listen is required";
    const std::optional<ListenAddress> address = ParseListen(raw.listen);
    if (!address) return "--listen wants ADDR:PORT, got '" + raw.listen + "'";
    options.host = address->host;
    options.port = address->port;
    if (!raw.publicUrl.empty()) {
        options.publicUrl = ParsePublicUrl(raw.publicUrl);
        if (!options.publicUrl) {
            return "--public-url wants http://HOST[:PORT][/PATH] or https://..., got '" + raw.publicUrl + "'";
        }
    }
    // Each range is added as it is checked, so a bad one leaves the earlier ones in `options`.
    for (const std::string& range : raw.proxyRanges) {
        if (!options.proxies.Add(range)) return "--trusted-proxy wants ADDR or ADDR/BITS, got '" + range + "'";
    }
    // A burst given on the line is at least 1, so 0 can only be the value from before the parse;
    // it is replaced by the 10 the help text promises.
    if (options.limitRules.addBurst == 0) options.limitRules.addBurst = 10;
    FinishVerified(raw, options);
    return std::nullopt;
}

}  // namespace

// No value means `options` is complete and the service can start. A value is the status to exit
// with: 0 after --help or --version, kUsageError after a bad line. In the latter case `options`
// may be partly filled and should not be used.
std::optional<int> ParseServiceOptions(int argc, const char* const* argv, ServiceOptions& options, std::ostream& out,
                                       std::ostream& err) {
    CLI::App app{
        "Self-hosted leaderboard service for Rollguard's online Top 100.\n"
        "`rollguard-leaderboard admin --help` lists the operator's commands."};
    app.set_version_flag("--version", std::string("rollguard-leaderboard ") + ROLLGUARD_VERSION);
    // Half the CPUs for the event loops: the rest is for the kernel's network work, which takes as
    // much CPU as the loops do, and the board's writer. Measured on loopback against nginx, 15
    // CPUs: 7 or 8 loops 1.04-1.10x nginx's fetches at 64 connections, 16 loops 0.85x.
    options.threads = static_cast<int>(std::max(2u, std::thread::hardware_concurrency() / 2));
    // Must be declared before the options are added and live until Finish has read it, since the
    // parse writes into it by reference.
    RawOptions raw;
    AddTransportOptions(app, options, raw);
    AddBoardOptions(app, options);
    AddVerifiedOptions(app, options, raw);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11's own codes (105-109) say which check failed, as its message does: a usage error.
        const int status = app.exit(e, out, err);
        // CLI11 also throws for --help and --version, with the code Success, so not every
        // exception here is an error. exit has already printed the text, to `out` for those two
        // and to `err` for real errors.
        return status == static_cast<int>(CLI::ExitCodes::Success) ? 0 : kUsageError;
    }
    if (const std::optional<std::string> problem = Finish(raw, options)) {
        err << "rollguard-leaderboard: " << *problem << "\n";
        return kUsageError;
    }
    return std::nullopt;
}

}  // namespace lbserver
