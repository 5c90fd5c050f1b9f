#pragma once
// The game's data folder, share/rollguard, found beside the running executable: PREFIX/bin/../share
// in an install, build/share in a build tree (a copy the build makes), build/tests/../share for tests.
#include <filesystem>
#include <optional>

// The first of the data folders holding `relative`, as a path to that file; nothing when none does.
std::optional<std::filesystem::path> FindDataFile(const std::filesystem::path& relative);

// The folder of the running executable (the current folder when it cannot be read).
std::filesystem::path ExecutableDir();
