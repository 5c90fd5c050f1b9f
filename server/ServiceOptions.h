#pragma once
// The service's command line, read into one struct that the rest of `main` takes apart.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "BoardStore.h"
#include "ClientSettings.h"
#include "TrustedProxies.h"
#include "VerifiedBoard.h"

namespace lbserver {

// TLS 1.2 and 1.3 only, with GnuTLS's default ("NORMAL") ciphers for them.
inline constexpr const char* kDefaultTlsPriorities = "NORMAL:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2";

struct ServiceOptions {
    std::string host;  // Of --listen, as given to bind, without brackets.
    int port = 0;
    std::string db;
    std::string settingsPath;
    std::string certPath, keyPath;
    std::string tlsPriorities = kDefaultTlsPriorities;
    std::optional<PublicUrl> publicUrl;
    int maxRows = 1000;
    int maxStoredRows = 0;
    int threads = 2;
    double headerTimeout = 10;
    double bodyTimeout = 30;
    int maxPerAddress = 64;
    int maxConnections = 16384;
    int listenBacklog = 4096;
    LimitRules limitRules;
    TrustedProxies proxies;
    std::string webRoot;
    std::vector<std::string> allowedOrigins;
    std::string verifierPath;  // Empty: no verified board.
    VerifiedOptions verified;
    bool verifyOnly = false;  // No HTTP: only the verified board's workers, on a PostgreSQL board.

    bool Secure() const { return !certPath.empty(); }
};

// Reads the command line (argv[0] is the program) into `options`. Returns an exit status when
// the program must stop now: 0 after --help or --version (written to `out`), non-zero for a usage
// error (explained on `err`).
std::optional<int> ParseServiceOptions(int argc, const char* const* argv, ServiceOptions& options, std::ostream& out,
                                       std::ostream& err);

}  // namespace lbserver
