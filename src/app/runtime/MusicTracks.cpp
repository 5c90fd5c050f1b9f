#include "app/runtime/MusicTracks.h"

#include "app/runtime/DataFiles.h"

#include <algorithm>
#include <string>
#include <system_error>

#include "platform/Facades.h"

namespace fs = std::filesystem;

std::vector<fs::path> MusicFolderCandidates(const fs::path& exeDir) {
    // No source path is built in: the build tree holds a copy of the data in build/share/rollguard.
    return {
        exeDir / ".." / "assets" / "music",               // build/rollguard inside the sources
        exeDir / ".." / ".." / "assets" / "music",        // build/tests/rollguard_tests
        exeDir / "share" / "rollguard" / "music",         // build/rollguard anywhere
        exeDir / ".." / "share" / "rollguard" / "music",  // PREFIX/bin/rollguard, build/tests/...
    };
}

namespace {
// MIDI on the desktop; the browser build ships the same tracks rendered to OGG.
bool IsTrackFile(const fs::path& file) { return file.extension() == ".mid" || file.extension() == ".ogg"; }
}  // namespace

std::vector<fs::path> FindMusicTracks(const std::vector<fs::path>& folders) {
    for (const fs::path& folder : folders) {
        std::error_code ec;
        std::vector<fs::path> tracks;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (IsTrackFile(it->path()) && it->is_regular_file(ec)) tracks.push_back(it->path().lexically_normal());
        if (tracks.empty()) continue;
        std::sort(tracks.begin(), tracks.end());
        return tracks;
    }
    return {};
}

const std::vector<fs::path>& MusicTracks() {
    static const std::vector<fs::path> tracks = [] {
        std::vector<fs::path> found = FindMusicTracks(MusicFolderCandidates(ExecutableDir()));
        if (found.empty()) rg::Log::Warning("No music tracks found (assets/music); music is silent");
        return found;
    }();
    return tracks;
}
