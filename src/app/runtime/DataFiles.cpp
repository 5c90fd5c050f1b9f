#include "app/runtime/DataFiles.h"

#include <cstdlib>
#include <system_error>

namespace fs = std::filesystem;

// The browser build's node driver runs as node itself, so its start-up script names the module's
// folder instead.
fs::path ExecutableDir() {
    std::error_code ec;
#ifdef __EMSCRIPTEN__
    if (const char* dir = std::getenv("ROLLGUARD_EXE_DIR")) return dir;
#endif
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path(ec) : exe.parent_path();
}

std::optional<fs::path> FindDataFile(const fs::path& relative) {
    const fs::path exeDir = ExecutableDir();
    for (const fs::path& folder : {exeDir / "share" / "rollguard", exeDir / ".." / "share" / "rollguard"}) {
        std::error_code ec;
        const fs::path file = (folder / relative).lexically_normal();
        if (fs::is_regular_file(file, ec)) return file;
    }
    return std::nullopt;
}
