#pragma once
// The game's state, kept apart from its data after the XDG rules: the last game's replay and the
// window's size and full screen, in $XDG_STATE_HOME/rollguard (~/.local/state/rollguard). An older
// game kept them in the data folder, beside the prefs: what it left there is taken over once.
#include <filesystem>
#include <memory>

namespace rg {
class PrefsStore;
}

namespace StateFiles {

std::filesystem::path Folder();

// The default file of the last game: Folder()/last-game.rgr, the data folder's copy moved there
// first when only that one exists.
std::filesystem::path LastGame();

// The store of the window's size: with the default prefs file, window.json in Folder(), given the
// window keys `prefs` still holds when it has none yet; with another prefs file (--prefs), or
// none, that store itself.
rg::PrefsStore& WindowState(rg::PrefsStore& prefs);

// Moves `from` to `to` when only `from` exists; false when it could not (both stay as they were).
bool MoveOnce(const std::filesystem::path& from, const std::filesystem::path& to);

// Moves the window keys of `from` into `to` when `to` holds none of them.
void TakeWindowKeys(rg::PrefsStore& from, rg::PrefsStore& to);

}  // namespace StateFiles
