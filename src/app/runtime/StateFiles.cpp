/*
 * Finds the files that hold the game's state and brings over what lies in the older places. The
 * move happens on the way, when LastGame or WindowState is called, and does nothing once the new
 * place is filled.
 */
#include "app/runtime/StateFiles.h"

#include <system_error>

#include "app/host/WindowPrefs.h"
#include "platform/Facades.h"
#include "platform/app/XdgDirs.h"
#include "platform/prefs/PrefsStore.h"

namespace fs = std::filesystem;

namespace StateFiles {

namespace {

constexpr const char* kWindowKeys[] = {WindowPrefs::kWidth, WindowPrefs::kHeight, WindowPrefs::kFullscreen};

}  // namespace

fs::path Folder() { return rg::XdgBaseDir(rg::XdgKind::State) / "rollguard"; }

fs::path LastGame() {
    const fs::path file = Folder() / "last-game.rgr";
    MoveOnce(rg::PrefsStore::DefaultPath().parent_path() / "last-game.rgr", file);
    return file;
}

// The static store is made on the first call that gets past the test, and later calls return the
// same one.
rg::PrefsStore& WindowState(rg::PrefsStore& prefs) {
    if (prefs.MemoryOnly() || prefs.File() != rg::PrefsStore::DefaultPath()) return prefs;
    static rg::PrefsStore state(Folder() / "window.json");
    TakeWindowKeys(prefs, state);
    return state;
}

// The error_code calls never throw on a file system error. A failed create_directories shows up in
// the rename, which overwrites `ec`; a rename across file systems fails and leaves `from` in
// place.
bool MoveOnce(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    if (fs::exists(to, ec) || !fs::exists(from, ec)) return false;
    fs::create_directories(to.parent_path(), ec);
    fs::rename(from, to, ec);
    if (ec) rg::Log::Warning("cannot move " + from.string() + " to " + to.string() + ": " + ec.message());
    return !ec;
}

// All or nothing: if `to` holds just the width, a height still in `from` stays there, so sizes
// from two stores are not mixed.
void TakeWindowKeys(rg::PrefsStore& from, rg::PrefsStore& to) {
    for (const char* key : kWindowKeys)
        if (to.HasKey(key)) return;
    for (const char* key : kWindowKeys) {
        if (!from.HasKey(key)) continue;
        to.SetInt(key, from.GetInt(key));
        from.DeleteKey(key);
    }
}

}  // namespace StateFiles
