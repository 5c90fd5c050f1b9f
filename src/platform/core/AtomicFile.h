#pragma once
// A file replaced whole or not at all: the bytes go to a temporary file beside it (named
// FILE.tmp-XXXXXX and locked while it is written, so a cleaner can tell a live one from a
// leftover), are synced, and the temporary file is renamed over FILE.

#include <filesystem>
#include <string>
#include <string_view>

namespace rg {

// False, with `error` naming the file and the system's reason, when FILE is left as it was.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes, std::string& error);

}  // namespace rg
