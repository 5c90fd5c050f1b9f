/*
 * Reads the TOML settings in two stages: Load gets the bytes of a regular file, and FromString
 * turns them into a Settings that starts out with its defaults. Each known key that is present and
 * of the right type overwrites its field, then CheckRanges puts fields with unusable values back
 * to their defaults. Only an unreadable file or a TOML syntax error makes the load fail; wrong
 * types, unknown keys and bad values end in a warning that names the key and leaves the value out,
 * since some values are codes.
 */
#include "app/runtime/Settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <type_traits>

#include <toml++/toml.h>

#include "platform/Facades.h"
#include "platform/app/XdgDirs.h"

namespace {

// Leaves `out` alone when the key is absent or its type does not fit, so the caller must pass a
// field that already holds its default. An absent key is silent; a wrong type is warned about.
template <class T>
void Read(const toml::table& table, const char* key, T& out, const std::string& where) {
    const toml::node* node = table.get(key);
    if (!node) return;
    // A switch is true or false only: toml++ would read a number as one too.
    const bool typeFits = !std::is_same_v<T, bool> || node->is_boolean();
    if (auto v = node->value<T>(); v && typeFits) out = *v;
    else rg::Log::Warning("settings: " + where + "." + key + " has the wrong type; using the default");
}

// Only warns: the unknown key is otherwise ignored. `where` is empty for the root table, so a
// stray "colour" is named "colour" there and "ads.colour" within ads.
void WarnUnknown(const toml::table& table, const std::string& where, const std::set<std::string>& known) {
    for (const auto& [key, node] : table) {
        const std::string k(key.str());
        if (!known.count(k)) rg::Log::Warning("settings: unknown key " + (where.empty() ? k : where + "." + k));
    }
}

// Only `text` is lowered, so `prefix` must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// The cast matters where char is signed: bytes of 0x80 and up, as in UTF-8 letters, would be
// negative there and count as control characters.
bool HasControlOrSpace(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; });
}

bool IsWebAddress(std::string_view url) {
    const size_t scheme = StartsWithNoCase(url, "https://") ? 8 : StartsWithNoCase(url, "http://") ? 7 : 0;
    return scheme > 0 && url.size() > scheme && url[scheme] != '/' && !HasControlOrSpace(url);
}

// A code goes into a request path as it is: letters and digits only.
bool IsCode(std::string_view code) {
    return code.size() <= 128 &&
           std::all_of(code.begin(), code.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

// Spaces pass here, unlike in a web address, but line breaks and tabs do not. The limit of 256
// counts bytes, not characters, and empty text passes.
bool IsPlainText(std::string_view text) {
    return text.size() <= 256 && std::none_of(text.begin(), text.end(),
                                              [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// Resets a value that fails its check to the default, with a warning naming the key (never the value).
template <class T, class Valid>
void Check(T& value, const T& def, Valid valid, const std::string& key, const char* expected) {
    if (valid(value)) return;
    rg::Log::Warning("settings: " + key + " must be " + expected + "; using the default");
    value = def;
}

// `d` is a fresh Settings, so the fallbacks are the header's initialisers and need no second list
// here. A field the file never set is checked as well, so a new default must pass its own check or
// it is warned about on every load.
void CheckRanges(Settings& s) {
    const Settings d;
    auto webAddress = [](const std::string& v) { return IsWebAddress(v); };
    auto code = [](const std::string& v) { return IsCode(v); };
    auto text = [](const std::string& v) { return IsPlainText(v); };
    Check(s.leaderboard.baseUrl, d.leaderboard.baseUrl, webAddress, "leaderboard.base_url",
          "an http:// or https:// address");
    Check(s.leaderboard.secureBaseUrl, d.leaderboard.secureBaseUrl, webAddress, "leaderboard.secure_base_url",
          "an http:// or https:// address");
    // Empty is tested first, which also keeps back() from being called on an empty string.
    Check(
        s.leaderboard.verifiedUrl, d.leaderboard.verifiedUrl,
        [](const std::string& v) { return v.empty() || (IsWebAddress(v) && v.back() == '/'); },
        "leaderboard.verified_url", "empty or an http:// or https:// address ending in /");
    Check(s.leaderboard.publicCode, d.leaderboard.publicCode, code, "leaderboard.public_code", "letters and digits");
    Check(s.leaderboard.privateCode, d.leaderboard.privateCode, code, "leaderboard.private_code", "letters and digits");
    Check(
        s.leaderboard.caFile, d.leaderboard.caFile,
        [](const std::string& v) {
            // The error_code overload makes a path that cannot be examined count as invalid
            // instead of throwing.
            std::error_code ec;
            return v.empty() || std::filesystem::is_regular_file(v, ec);
        },
        "leaderboard.ca_file", "empty or a readable regular file");
    Check(s.ads.appId, d.ads.appId, text, "ads.app_id", "one line of text");
    Check(s.ads.bannerId, d.ads.bannerId, text, "ads.banner_id", "one line of text");
    Check(s.ads.rewardedId, d.ads.rewardedId, text, "ads.rewarded_id", "one line of text");
    Check(s.ads.bannerTestId, d.ads.bannerTestId, text, "ads.banner_test_id", "one line of text");
    Check(s.ads.rewardedTestId, d.ads.rewardedTestId, text, "ads.rewarded_test_id", "one line of text");
    // TOML can write inf and nan as numbers, so a value of the right type may still be no usable
    // length; both ends of the range are allowed.
    Check(
        s.ads.videoSeconds, d.ads.videoSeconds,
        [](double v) { return std::isfinite(v) && v >= Settings::kMinVideoSeconds && v <= Settings::kMaxVideoSeconds; },
        "ads.video_seconds", "a number of seconds from 1 to 300");
    Check(s.credits.email, d.credits.email, text, "credits.email", "one line of text");
    Check(s.credits.musicLink, d.credits.musicLink, text, "credits.music_link", "one line of text");
}

// Null when the name is absent or holds something other than a table; the caller then skips the
// section and its fields keep their defaults.
const toml::table* Section(const toml::table& root, const char* name) {
    const toml::node* node = root.get(name);
    return node ? node->as_table() : nullptr;
}

}  // namespace

// `ok` tells success, not the returned value: after a syntax error the result is a plain default
// Settings and `error` holds the line and the reason. On success `error` is not touched, even if
// there were warnings.
Settings Settings::FromString(const std::string& text, std::string& error, bool& ok) {
    Settings s;
    ok = false;
    toml::table root;
    try {
        // A key defined twice is a syntax error in TOML, so it ends here too.
        root = toml::parse(text);
    } catch (const toml::parse_error& e) {
        std::ostringstream msg;
        msg << "line " << e.source().begin.line << ": " << e.description();
        error = msg.str();
        return s;
    }
    WarnUnknown(root, "", {"leaderboard", "ads", "credits", "accessibility"});
    if (const toml::table* lb = Section(root, "leaderboard")) {
        WarnUnknown(
            *lb, "leaderboard",
            {"base_url", "secure_base_url", "use_secure", "public_code", "private_code", "ca_file", "verified_url"});
        Read(*lb, "base_url", s.leaderboard.baseUrl, "leaderboard");
        Read(*lb, "secure_base_url", s.leaderboard.secureBaseUrl, "leaderboard");
        Read(*lb, "use_secure", s.leaderboard.useSecure, "leaderboard");
        Read(*lb, "public_code", s.leaderboard.publicCode, "leaderboard");
        Read(*lb, "private_code", s.leaderboard.privateCode, "leaderboard");
        Read(*lb, "ca_file", s.leaderboard.caFile, "leaderboard");
        Read(*lb, "verified_url", s.leaderboard.verifiedUrl, "leaderboard");
    }
    if (const toml::table* ads = Section(root, "ads")) {
        WarnUnknown(*ads, "ads",
                    {"app_id", "banner_id", "rewarded_id", "banner_test_id", "rewarded_test_id", "video_seconds"});
        Read(*ads, "app_id", s.ads.appId, "ads");
        Read(*ads, "banner_id", s.ads.bannerId, "ads");
        Read(*ads, "rewarded_id", s.ads.rewardedId, "ads");
        Read(*ads, "banner_test_id", s.ads.bannerTestId, "ads");
        Read(*ads, "rewarded_test_id", s.ads.rewardedTestId, "ads");
        if (const toml::node* n = ads->get("video_seconds")) {
            // A whole number is taken as well: 5 reads as 5.0.
            if (auto v = n->value<double>()) s.ads.videoSeconds = *v;
            else rg::Log::Warning("settings: ads.video_seconds has the wrong type; using the default");
        }
    }
    if (const toml::table* credits = Section(root, "credits")) {
        WarnUnknown(*credits, "credits", {"email", "music_link"});
        Read(*credits, "email", s.credits.email, "credits");
        Read(*credits, "music_link", s.credits.musicLink, "credits");
    }
    if (const toml::table* access = Section(root, "accessibility")) {
        WarnUnknown(*access, "accessibility", {"pickup_symbols"});
        Read(*access, "pickup_symbols", s.accessibility.pickupSymbols, "accessibility");
    }
    // Runs after all sections are read, so no value from the file gets past its check.
    CheckRanges(s);
    ok = true;
    return s;
}

// The type is checked by path first, for a clear message and so that a FIFO or device is not
// opened, then again on the open descriptor.
std::optional<Settings> Settings::Load(const std::filesystem::path& file, std::string& error) {
    std::error_code ec;
    const std::filesystem::file_type type = std::filesystem::status(file, ec).type();
    if (type == std::filesystem::file_type::not_found) {
        error = "cannot read " + file.string() + ": no such file";
        return std::nullopt;
    }
    if (type != std::filesystem::file_type::regular) {
        error = "cannot read " + file.string() + ": not a regular file";
        return std::nullopt;
    }
    // Opened without blocking, in case the path changed into a FIFO since the check.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    // fstat looks at the file actually opened, whatever the path names by now. A failed open stops
    // the test before fstat sees a bad descriptor.
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "cannot read " + file.string();
        if (fd >= 0) ::close(fd);
        return std::nullopt;
    }
    std::string text;
    char buffer[65536];
    // read may return less than asked for, so only 0 ends the loop. A call interrupted by a signal
    // is tried again; any other error closes the descriptor and drops what was read.
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            error = "cannot read " + file.string();
            return std::nullopt;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    bool ok = false;
    Settings s = FromString(text, error, ok);
    if (!ok) {
        error = file.string() + ": " + error;
        return std::nullopt;
    }
    return s;
}

std::filesystem::path Settings::DefaultPath() {
    return rg::XdgBaseDir(rg::XdgKind::Config) / "rollguard" / "settings.toml";
}
