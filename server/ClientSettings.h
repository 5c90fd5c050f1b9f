#pragma once
// The game's settings file that points it at this service: the [leaderboard] table.

#include <string>

namespace lbserver {

struct ClientSettings {
    std::string baseUrl;
    std::string secureBaseUrl;
    bool useSecure = false;
    std::string publicCode;
    std::string privateCode;
    std::string caFile;
    std::string verifiedUrl;  // The verified board's address; empty: derived by the game, or none.
};

// The [leaderboard] table a page in the browser reads: the same keys as the desktop file but ca_file,
// and verified_url when there is one.
std::string FormatPageSettings(const ClientSettings& settings);

// Reads the [leaderboard] table of a file written by WriteClientSettings; throws std::runtime_error.
ClientSettings ReadClientSettings(const std::string& path);

// Writes the file with mode 0600 through a temporary file and a rename; throws std::runtime_error.
void WriteClientSettings(const std::string& path, const ClientSettings& settings);

}  // namespace lbserver
