#pragma once
// The user's base folders after the XDG base directory rules: a variable that holds a relative
// path is ignored, as if it were not set.
#include <filesystem>

#include "platform/app/Locale.h"

namespace rg {

enum class XdgKind { Data, Config, Cache, State };

// $XDG_DATA_HOME / $XDG_CONFIG_HOME / $XDG_CACHE_HOME / $XDG_STATE_HOME when absolute, else
// ~/.local/share, ~/.config, ~/.cache or ~/.local/state under $HOME (or the account's home folder).
std::filesystem::path XdgBaseDir(XdgKind kind, const EnvLookup& lookup);
std::filesystem::path XdgBaseDir(XdgKind kind);

}  // namespace rg
