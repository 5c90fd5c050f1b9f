/*
 * Finds the effect files and turns a start by name into a file and a pitch for the backend's
 * Sound. LoadFolder fills the list that Play searches.
 */
#include "platform/audio/SoundEffects.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/Facades.h"

namespace rg {

namespace fs = std::filesystem;

// The order matters: LoadFolder takes the first folder with any effect and does not merge in later
// ones.
std::vector<fs::path> SoundEffects::FolderCandidates(const fs::path& exeDir) {
    return {
        exeDir / "share" / "rollguard" / "sounds",         // build/rollguard
        exeDir / ".." / "share" / "rollguard" / "sounds",  // PREFIX/bin/rollguard, build/tests/...
        "/assets/sounds",                                  // the page's data file
    };
}

int SoundEffects::LoadFolder(const std::vector<fs::path>& folders) {
    for (const fs::path& folder : folders) {
        std::error_code ec;
        std::vector<std::pair<std::string, fs::path>> found;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().extension() == ".ogg" && it->is_regular_file(ec))
                found.emplace_back(it->path().stem().string(), it->path().lexically_normal());
        // A folder that is missing or cannot be read ends up here too, with nothing found.
        if (found.empty()) continue;
        std::sort(found.begin(), found.end());
        effects_ = std::move(found);
        return static_cast<int>(effects_.size());
    }
    Log::Warning("No sound effects found (share/rollguard/sounds); effects are silent");
    return 0;
}

bool SoundEffects::Has(const std::string& name) const {
    return std::any_of(effects_.begin(), effects_.end(), [&](const auto& e) { return e.first == name; });
}

void SoundEffects::Play(const std::string& name) {
    // Returns before the generator is used, so muted starts do not shift the later pitches.
    if (mute_) return;
    const auto it = std::find_if(effects_.begin(), effects_.end(), [&](const auto& e) { return e.first == name; });
    if (it == effects_.end()) {
        // With no effects loaded, a warning for each name would add nothing to LoadFolder's.
        if (!effects_.empty() && std::find(unknown_.begin(), unknown_.end(), name) == unknown_.end()) {
            unknown_.push_back(name);
            Log::Warning("No sound effect named '" + name + "'");
        }
        return;
    }
    // A draw of 7 gives 7 % 3 = 1, the factor 0.96.
    const int pitch = static_cast<int>(pitches_() % kPitches);
    // Recorded before the backend runs, so Started lists the effect even when no device sounds it.
    started_.push_back(name);
    Sound(it->second, pitch);
}

}  // namespace rg
