/*
 * Resolves a user's base folder from its environment variable, falling back to a fixed folder
 * under the home directory. The lookup is a parameter, so the environment can be replaced.
 */
#include "platform/app/XdgDirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace rg {
namespace {

bool Absolute(const char* path) { return path && path[0] == '/'; }

std::filesystem::path HomeDir(const EnvLookup& lookup) {
    if (const char* home = lookup("HOME"); home && home[0] != '\0') return home;
    // The password database answers when HOME is unset or empty; the working directory is the last
    // resort.
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return ".";
}

}  // namespace

std::filesystem::path XdgBaseDir(XdgKind kind, const EnvLookup& lookup) {
    struct Rule {
        const char* variable;
        const char* underHome;
    };
    static constexpr Rule kRules[] = {{"XDG_DATA_HOME", ".local/share"},
                                      {"XDG_CONFIG_HOME", ".config"},
                                      {"XDG_CACHE_HOME", ".cache"},
                                      {"XDG_STATE_HOME", ".local/state"}};
    // The enum value is the index, so kRules must keep the order of XdgKind.
    const Rule& rule = kRules[static_cast<int>(kind)];
    if (const char* value = lookup(rule.variable); Absolute(value)) return value;
    return HomeDir(lookup) / rule.underHome;
}

std::filesystem::path XdgBaseDir(XdgKind kind) {
    return XdgBaseDir(kind, [](const char* name) { return std::getenv(name); });
}

}  // namespace rg
