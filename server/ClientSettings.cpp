/*
 * Turns a public address and the board's codes into the game's settings and moves them to and from
 * TOML. ParsePublicUrl yields the address from which SettingsFor builds the endpoints; the result
 * then goes to FormatPageSettings as text or to WriteClientSettings as a file, which
 * ReadClientSettings loads back. A malformed address comes back as an empty optional, while file
 * trouble is thrown as std::runtime_error. The functions share no state, and the writer replaces
 * the file by rename, so a reader sees the old text or the new one, not a half-written mix.
 */
#include "ClientSettings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <toml++/toml.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace lbserver {

namespace {

// Reads errno, so it has to be called before any other call that may overwrite it.
std::runtime_error SystemError(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

void WriteAll(int fd, const std::string& text) {
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            // A signal arrived before anything was written, so the same range is tried again.
            if (errno == EINTR) continue;
            throw SystemError("cannot write the client settings");
        }
        // A write may take only part of the text; the next pass goes on from there.
        written += static_cast<size_t>(n);
    }
}

// The file's whole text, or nothing when it cannot be read.
std::optional<std::string> ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::optional<PublicUrl> ParsePublicUrl(const std::string& text) {
    PublicUrl url;
    std::string rest;
    // At most one prefix can match, since the fifth character is 's' in one and ':' in the other.
    // With neither, `rest` stays empty and the authority check below refuses the text.
    for (const auto& [scheme, secure] : {std::pair{"https://", true}, std::pair{"http://", false}}) {
        if (text.rfind(scheme, 0) != 0) continue;
        url.secure = secure;
        rest = text.substr(std::string_view(scheme).size());
    }
    while (!rest.empty() && rest.back() == '/') rest.pop_back();
    const std::string authority = rest.substr(0, rest.find('/'));
    // This character set is what keeps out a user ('@'), a query ('?'), a fragment ('#') and
    // blanks. The cast matters because isalnum is undefined for negative char values.
    const bool plain = std::all_of(rest.begin(), rest.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) ||
               std::string_view("-._~:/[]%").find(c) != std::string::npos;
    });
    if (authority.empty() || authority.front() == ':' || !plain || rest.find("//") != std::string::npos) {
        return std::nullopt;
    }
    url.hostAndPath = rest;
    return url;
}

ClientSettings SettingsFor(const PublicUrl& url, const Codes& codes, std::string_view verifiedPath) {
    ClientSettings settings;
    settings.baseUrl = url.Base(url.secure) + "/lb/";
    settings.secureBaseUrl = url.Base(true) + "/lb/";
    settings.useSecure = url.secure;
    settings.publicCode = codes.readCode;
    settings.privateCode = codes.writeCode;
    if (!verifiedPath.empty()) settings.verifiedUrl = url.Base(url.secure) + std::string(verifiedPath);
    return settings;
}

std::string FormatPageSettings(const ClientSettings& settings) {
    toml::table leaderboard{
        {"base_url", settings.baseUrl},         {"secure_base_url", settings.secureBaseUrl},
        {"use_secure", settings.useSecure},     {"public_code", settings.publicCode},
        {"private_code", settings.privateCode},
    };
    // Has to come before the table is moved into `root`. Without an address the key is left out
    // rather than written empty.
    if (!settings.verifiedUrl.empty()) leaderboard.insert("verified_url", settings.verifiedUrl);
    toml::table root{{"leaderboard", std::move(leaderboard)}};
    std::ostringstream text;
    text << toml::toml_formatter(root, toml::format_flags::none) << "\n";
    return text.str();
}

ClientSettings ReadClientSettings(const std::string& path) {
    toml::table root;
    try {
        // Both a file that cannot be opened and malformed TOML end up in the handler, which turns
        // them into the error type callers expect.
        root = toml::parse_file(path);
    } catch (const toml::parse_error& e) {
        throw std::runtime_error("cannot read the client settings " + path + ": " + std::string(e.description()));
    }
    const toml::node_view<toml::node> table = root["leaderboard"];
    if (!table.is_table()) throw std::runtime_error(path + " has no [leaderboard] table");
    ClientSettings settings;
    // A missing key is no error: strings fall back to empty and the flag to false. Only a missing
    // table is refused.
    settings.baseUrl = table["base_url"].value_or(std::string());
    settings.secureBaseUrl = table["secure_base_url"].value_or(std::string());
    settings.useSecure = table["use_secure"].value_or(false);
    settings.publicCode = table["public_code"].value_or(std::string());
    settings.privateCode = table["private_code"].value_or(std::string());
    settings.caFile = table["ca_file"].value_or(std::string());
    settings.verifiedUrl = table["verified_url"].value_or(std::string());
    return settings;
}

bool WriteClientSettings(const std::string& path, const ClientSettings& settings) {
    toml::table leaderboard{
        {"base_url", settings.baseUrl},         {"secure_base_url", settings.secureBaseUrl},
        {"use_secure", settings.useSecure},     {"public_code", settings.publicCode},
        {"private_code", settings.privateCode}, {"ca_file", settings.caFile},
    };
    if (!settings.verifiedUrl.empty()) leaderboard.insert("verified_url", settings.verifiedUrl);
    toml::table root{{"leaderboard", std::move(leaderboard)}};
    std::ostringstream text;
    text << toml::toml_formatter(root, toml::format_flags::none) << "\n";
    struct stat info {};
    // The table keeps its keys sorted, so equal settings give equal text and can be compared byte
    // for byte. An unreadable file compares unequal, and the right text under another mode, say
    // 0644, is still rewritten to get 0600.
    if (ReadWhole(path) == text.str() && ::stat(path.c_str(), &info) == 0 && (info.st_mode & 0777) == 0600) {
        return false;
    }

    // The temporary file sits in the target's own directory because rename cannot cross file
    // systems.
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) throw SystemError("cannot create a temporary file next to " + path);
    try {
        if (::fchmod(fd, 0600) != 0) throw SystemError("cannot set the mode of the client settings");
        WriteAll(fd, text.str());
        // Flushed before the rename, or a crash could leave the final name on a file whose
        // contents never reached the disk.
        if (::fsync(fd) != 0) throw SystemError("cannot flush the client settings");
    } catch (...) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }
    if (::close(fd) != 0) {
        // The error is built before unlink, which could change errno. The descriptor is not closed
        // a second time.
        const std::runtime_error error = SystemError("cannot close the client settings");
        ::unlink(temporary.c_str());
        throw error;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const std::runtime_error error = SystemError("cannot move the client settings to " + path);
        ::unlink(temporary.c_str());
        throw error;
    }
    // Syncing the folder makes the rename itself survive a crash. This is best effort: the new
    // file is already in place, so a failure here is not reported.
    const std::filesystem::path folder = std::filesystem::absolute(path).parent_path();
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace lbserver
