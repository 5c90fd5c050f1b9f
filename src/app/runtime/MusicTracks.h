#pragma once
// Where the game's music tracks live: beside the executable in a build tree or an install, or
// in the source tree the program was built from.
#include <filesystem>
#include <vector>

// The folders to look in, in order, for an executable in `exeDir`.
std::vector<std::filesystem::path> MusicFolderCandidates(const std::filesystem::path& exeDir);
// The track files (*.mid, or *.ogg in the browser build), by name, of the first folder that has
// any; empty when none has.
std::vector<std::filesystem::path> FindMusicTracks(const std::vector<std::filesystem::path>& folders);
// The tracks for this process, searched once; a search that finds none warns once.
const std::vector<std::filesystem::path>& MusicTracks();
