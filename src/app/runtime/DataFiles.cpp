#include "app/runtime/DataFiles.h"

#include <system_error>

namespace fs = std::filesystem;

fs::path ExecutableDir() {
    std::error_code ec;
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
