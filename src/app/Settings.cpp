/*
 * Builds a Settings value from TOML text, starting from the defaults and overwriting what the text
 * provides. Load reads a file and passes its contents to FromString, which parses them and copies
 * the known sections key by key. Unreadable files and syntax errors are failures; unknown keys and
 * wrongly typed values only log a warning.
 */
#include "app/Settings.h"

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include <toml++/toml.h>

#include "platform/core/Log.h"

namespace {

// Leaves `out` untouched when the key is absent or its value does not convert to T, which is how
// the defaults survive.
template <class T>
void Read(const toml::table& table, const char* key, T& out, const std::string& where) {
    const toml::node* node = table.get(key);
    if (!node) return;
    if (auto v = node->value<T>()) out = *v;
    else rg::Log::Warning("settings: " + where + "." + key + " has the wrong type; using the default");
}

// `where` is the section's name, or empty at the root: a stray "foo" is reported as "ads.foo"
// inside ads and as plain "foo" at the top.
void WarnUnknown(const toml::table& table, const std::string& where, const std::set<std::string>& known) {
    for (const auto& [key, node] : table) {
        const std::string k(key.str());
        if (!known.count(k)) rg::Log::Warning("settings: unknown key " + (where.empty() ? k : where + "." + k));
    }
}

// Null both when the name is absent and when its value is not a table; the caller then skips the
// section and keeps its defaults.
const toml::table* Section(const toml::table& root, const char* name) {
    const toml::node* node = root.get(name);
    return node ? node->as_table() : nullptr;
}

}  // namespace

Settings Settings::FromString(const std::string& text, std::string& error, bool& ok) {
    Settings s;
    // Stays false until everything is read. After a syntax error the caller gets plain defaults,
    // with the reason in `error`.
    ok = false;
    toml::table root;
    try {
        root = toml::parse(text);
    } catch (const toml::parse_error& e) {
        std::ostringstream msg;
        msg << "line " << e.source().begin.line << ": " << e.description();
        error = msg.str();
        return s;
    }
    // Each list of known keys has to match the reads that follow it: a key that is read but not
    // listed would still be warned about.
    WarnUnknown(root, "", {"leaderboard", "ads", "credits"});
    if (const toml::table* lb = Section(root, "leaderboard")) {
        WarnUnknown(*lb, "leaderboard",
                    {"base_url", "secure_base_url", "use_secure", "public_code", "private_code", "ca_file"});
        Read(*lb, "base_url", s.leaderboard.baseUrl, "leaderboard");
        Read(*lb, "secure_base_url", s.leaderboard.secureBaseUrl, "leaderboard");
        Read(*lb, "use_secure", s.leaderboard.useSecure, "leaderboard");
        Read(*lb, "public_code", s.leaderboard.publicCode, "leaderboard");
        Read(*lb, "private_code", s.leaderboard.privateCode, "leaderboard");
        Read(*lb, "ca_file", s.leaderboard.caFile, "leaderboard");
    }
    if (const toml::table* ads = Section(root, "ads")) {
        WarnUnknown(*ads, "ads",
                    {"app_id", "banner_id", "rewarded_id", "banner_test_id", "rewarded_test_id", "video_seconds"});
        Read(*ads, "app_id", s.ads.appId, "ads");
        Read(*ads, "banner_id", s.ads.bannerId, "ads");
        Read(*ads, "rewarded_id", s.ads.rewardedId, "ads");
        Read(*ads, "banner_test_id", s.ads.bannerTestId, "ads");
        Read(*ads, "rewarded_test_id", s.ads.rewardedTestId, "ads");
        // Handled apart from Read because the value also has a range: 12.5 is kept, while 0 or -3
        // becomes 5.
        if (const toml::node* n = ads->get("video_seconds")) {
            if (auto v = n->value<double>()) s.ads.videoSeconds = *v > 0 ? *v : 5;
            else rg::Log::Warning("settings: ads.video_seconds has the wrong type; using the default");
        }
    }
    if (const toml::table* credits = Section(root, "credits")) {
        WarnUnknown(*credits, "credits", {"email", "music_link"});
        Read(*credits, "email", s.credits.email, "credits");
        Read(*credits, "music_link", s.credits.musicLink, "credits");
    }
    ok = true;
    return s;
}

std::optional<Settings> Settings::Load(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read " + file.string();
        return std::nullopt;
    }
    std::stringstream buffer;
    // An empty file leaves the buffer empty, which is valid TOML, so it loads as all defaults.
    buffer << in.rdbuf();
    bool ok = false;
    Settings s = FromString(buffer.str(), error, ok);
    if (!ok) {
        error = file.string() + ": " + error;
        return std::nullopt;
    }
    return s;
}

std::filesystem::path Settings::DefaultPath() {
    // A variable that is set but empty counts as unset, so the search moves on to HOME.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "rollguard" / "settings.toml";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".config" / "rollguard" / "settings.toml";
    // With neither variable usable, the path is relative to the working directory.
    return "settings.toml";
}
