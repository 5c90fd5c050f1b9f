#pragma once
// The game's settings file that points it at this service: the [leaderboard] table.

#include <optional>
#include <string>
#include <string_view>

#include "Codes.h"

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

// An address players reach the service by: "http" or "https", and the authority and path with no
// trailing slash ("games.example/board").
struct PublicUrl {
    bool secure = false;
    std::string hostAndPath;

    std::string Base(bool https) const { return (https ? "https://" : "http://") + hostAndPath; }
};

// "http://HOST[:PORT][/PATH]" or "https://...": no user, query or fragment. Nothing otherwise.
std::optional<PublicUrl> ParsePublicUrl(const std::string& text);

// The settings that point a game at the board under `url` ("/lb/" below it) with `codes`, and at
// the verified board at `verifiedPath` below it unless that is empty. No CA file.
ClientSettings SettingsFor(const PublicUrl& url, const Codes& codes, std::string_view verifiedPath);

// The [leaderboard] table a page in the browser reads: the same keys as the desktop file but ca_file,
// and verified_url when there is one.
std::string FormatPageSettings(const ClientSettings& settings);

// Reads the [leaderboard] table of a file written by WriteClientSettings; throws std::runtime_error.
ClientSettings ReadClientSettings(const std::string& path);

// Writes the file with mode 0600 through a temporary file and a rename, unless it holds that very
// text already (then nothing is touched); whether it was written. Throws std::runtime_error.
bool WriteClientSettings(const std::string& path, const ClientSettings& settings);

}  // namespace lbserver
